// Whether a display accepts a connection now, tried before any part of Qt starts; which displays
// to try is left to DisplaysToTry.
#pragma once

#include "cli/display_check.h"

// Connects to Display and lets go at once: an X server must also accept the user, as it accepts
// Qt; a Wayland compositor must listen on its socket.
bool DisplayOpens(const TDisplay& Display);
