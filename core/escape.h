// The escape-time iteration of one point and the palette; knows nothing of pictures or windows.
#pragma once

#include <cstdint>

// Colour value 0x00BBGGRR: red in the low byte, then green, then blue; black is 0.
using TColourValue = std::uint32_t;

struct TEscape {
  std::int32_t Count;  // passes run
  bool Escaped;        // whether the escape test fired
};

// Runs z <- z^2 + c from z = 0 for at most IterLimit passes in double-extended arithmetic.
TEscape EscapeCount(double PointX, double PointY, std::int32_t IterLimit);

// The colour of an escape count; counts repeat with period 200.
TColourValue PaletteColour(std::int32_t Count);

// Black for a point that did not escape, else the palette colour of its count.
TColourValue PixelColour(double PointX, double PointY, std::int32_t IterLimit);
