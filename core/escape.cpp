#include "escape.h"

#include "extended.h"

namespace {
const Extended EscapeRadiusSquared = 4;
constexpr std::int64_t PalettePeriod = 200;
constexpr std::int64_t PaletteOffset = 100;
constexpr std::int64_t ChannelFloor = 50;
}  // namespace

TEscape EscapeCount(double PointX, double PointY, std::int32_t IterLimit) {
  const Extended cr = PointX;
  const Extended ci = PointY;
  Extended zr = 0;
  Extended zi = 0;
  std::int32_t count = 0;
  bool escaped = false;
  while (!escaped && count < IterLimit) {
    ++count;
    const Extended a = zr * zr;
    const Extended b = zi * zi;
    zi = (zr + zr) * zi + ci;
    zr = (a - b) + cr;
    // The test looks at the z this pass started from, after count was raised for the pass.
    if (a + b >= EscapeRadiusSquared) escaped = true;
  }
  return {count, escaped};
}

TColourValue PaletteColour(std::int32_t Count) {
  // 64-bit sums keep the palette periodic for counts near the top of the 32-bit range.
  const std::int64_t j = Count;
  const std::int64_t red = (j + PaletteOffset) % PalettePeriod + ChannelFloor;
  const std::int64_t green = (red + j) % PalettePeriod + ChannelFloor;
  const std::int64_t blue = (green + red) % PalettePeriod + ChannelFloor;
  return static_cast<TColourValue>(red + 256 * green + 65536 * blue);
}

TColourValue PixelColour(double PointX, double PointY, std::int32_t IterLimit) {
  const TEscape e = EscapeCount(PointX, PointY, IterLimit);
  return e.Escaped ? PaletteColour(e.Count) : 0;
}
