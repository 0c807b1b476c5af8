// The pictures built into the program: the About box's logo and the window icon.
#pragma once

#include <cstddef>

// The logo as a Windows BMP file image, 210 x 60 pixels, 24 bits per pixel.
extern const unsigned char LogoBitmap[];
extern const std::size_t LogoBitmapSize;

// The window icon, 32 x 32 pixels in 16 colours, as XPM lines.
extern const char* const MainIcon[];
