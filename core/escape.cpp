#include "core/escape.h"

#include "core/escape_orbit.h"
#include "core/extended.h"

namespace {
constexpr std::int64_t PalettePeriod = 200;
constexpr std::int64_t PaletteOffset = 100;
constexpr std::int64_t ChannelFloor = 50;
}  // namespace

TEscape EscapeCount(double PointX, double PointY, std::int32_t IterLimit) {
  const TOrbitEnd<Extended> end = EscapeOrbit<Extended>(PointX, PointY, IterLimit);
  return {end.Count, end.Escaped};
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
