// Whether the window has a display to start on, judged before any part of Qt starts, and what to
// say when it has none; starting the window is left to the entry routine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's options on this machine: Words after the program's name, and the environment's
// value of a variable (null when it is not set).
using TEnvironment = const char* (*)(const char* Name);

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty, or a platform is chosen for Qt
// (QT_QPA_PLATFORM, or the -platform option): Qt then has somewhere to try.
bool DisplayGiven(const std::vector<std::string_view>& Words, TEnvironment Environment);

// One line, without its end: there is no display, and --render draws into a file without one.
std::string NoDisplayMessage(std::string_view Program);
