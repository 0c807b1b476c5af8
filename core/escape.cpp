#include "core/escape.h"

#include <array>

#include "core/escape_orbit.h"
#include "core/extended.h"

namespace {
constexpr std::int64_t PalettePeriod = 200;
constexpr std::int64_t PaletteOffset = 100;
constexpr std::int64_t ChannelFloor = 50;

// The palette's formula. 64-bit sums keep it periodic for counts near the top of the 32-bit range.
constexpr TColourValue PaletteFormula(std::int64_t J) {
  const std::int64_t red = (J + PaletteOffset) % PalettePeriod + ChannelFloor;
  const std::int64_t green = (red + J) % PalettePeriod + ChannelFloor;
  const std::int64_t blue = (green + red) % PalettePeriod + ChannelFloor;
  return static_cast<TColourValue>(red + 256 * green + 65536 * blue);
}

// For a count of 0 or more every sum above is too, and the colour depends on the count modulo
// the period alone: one lookup instead of three divisions for every pixel that escapes.
constexpr std::array<TColourValue, PalettePeriod> PaletteTable = [] {
  std::array<TColourValue, PalettePeriod> table{};
  for (std::int64_t j = 0; j < PalettePeriod; ++j) table[j] = PaletteFormula(j);
  return table;
}();

}  // namespace

TEscape EscapeCount(double PointX, double PointY, std::int32_t IterLimit) {
  const TOrbitEnd<Extended> end = EscapeOrbit<Extended>(PointX, PointY, IterLimit);
  return {end.Count, end.Escaped};
}

TColourValue PaletteColour(std::int32_t Count) {
  if (Count >= 0) return PaletteTable[Count % PalettePeriod];
  return PaletteFormula(Count);
}

TColourValue PixelColour(double PointX, double PointY, std::int32_t IterLimit) {
  const TEscape e = EscapeCount(PointX, PointY, IterLimit);
  return e.Escaped ? PaletteColour(e.Count) : 0;
}
