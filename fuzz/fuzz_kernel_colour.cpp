// Fuzzes the column kernel, with every shortcut it takes to settle a point early, against the
// straightforward loop: for up to four points of one column and a limit, the colours must be
// PixelColour's. The first byte chooses how the next sixteen become the column's first point:
// bit 0 clear maps them onto the square from -2.5 - 2i to 1.5 + 2i, where the set lies; bit 0 set
// takes them as two raw doubles, any bit pattern at all. Two bytes give the limit, one the number
// of points, and one the step between them as a power of two. A byte after those, if any, picks
// the instruction set the kernel's double shadow runs on, among those this processor has.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/column_kernel.h"
#include "core/escape.h"
#include "core/float_env.h"
#include "core/shadow_kernel.h"

namespace {

// Limits above this cost too many passes per input for a useful run.
constexpr std::int32_t MaxLimit = 8192;

std::uint64_t Word(const std::uint8_t* Data) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | Data[i];
  return word;
}

double OnTheSquare(std::uint64_t Word, double Low, double Side) {
  return Low + Side * (static_cast<double>(Word >> 11) * 0x1p-53);
}

double Raw(std::uint64_t Word) {
  double value;
  std::memcpy(&value, &Word, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 21) return 0;
  SetFloatEnvironment();
  const bool raw = Data[0] & 1;
  const std::uint64_t xWord = Word(Data + 1);
  const std::uint64_t yWord = Word(Data + 9);
  const double x = raw ? Raw(xWord) : OnTheSquare(xWord, -2.5, 4);
  const double y = raw ? Raw(yWord) : OnTheSquare(yWord, -2, 4);
  const std::int32_t limit = 1 + (Data[17] | (Data[18] << 8)) % MaxLimit;
  const int rows = 1 + Data[19] % MaxLanes;
  const double step = std::ldexp(1.0, -(Data[20] % 64));
  double ys[MaxLanes];
  for (int r = 0; r < rows; ++r) ys[r] = y + r * step;
  static const std::vector<std::int64_t> targets = ShadowTargets();
  RestrictShadowTarget(Size > 21 ? targets[Data[21] % targets.size()] : 0);
  TColourValue colours[MaxLanes];
  ColourColumn(x, ys, rows, limit, colours);
  for (int r = 0; r < rows; ++r) {
    const TColourValue expected = PixelColour(x, ys[r], limit);
    if (colours[r] != expected) {
      std::fprintf(stderr, "mismatch at (%.17g, %.17g), limit %d: kernel %08x, loop %08x\n", x,
                   ys[r], limit, colours[r], expected);
      std::abort();
    }
  }
  return 0;
}
