// Writes the picture that the program must show for a region and an iteration limit, computed
// one pixel at a time straight from the colouring rules, as a binary PPM file. The end-to-end
// tests compare the screen and the saved files with it, so it deliberately bypasses the render
// engine that the program itself uses.
//
//   render_picture <x> <y> <side> <limit> <out.ppm>
//
// x and y are the lower-left corner of the square and side its side, as decimal numbers.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"

namespace {
bool ParseDouble(const char* Text, double& Value) {
  char* end = nullptr;
  errno = 0;
  Value = std::strtod(Text, &end);
  return end != Text && *end == '\0' && errno == 0;
}

bool ParseLimit(const char* Text, std::int32_t& Value) {
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(Text, &end, 10);
  if (end == Text || *end != '\0' || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) {
    return false;
  }
  Value = static_cast<std::int32_t>(parsed);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  TRegion region{};
  std::int32_t limit = 0;
  if (argc != 6 || !ParseDouble(argv[1], region.X) || !ParseDouble(argv[2], region.Y) ||
      !ParseDouble(argv[3], region.Size) || !ParseLimit(argv[4], limit)) {
    std::fprintf(stderr, "usage: render_picture <x> <y> <side> <limit> <out.ppm>\n");
    return 2;
  }
  // The program computes in this environment; the expected picture must come from the same one.
  SetFloatEnvironment();

  std::vector<unsigned char> pixels(3 * PictureSize * PictureSize);
  for (int column = 0; column < PictureSize; ++column) {
    const double pointX = PlaneX(region, column);
    for (int row = 0; row < PictureSize; ++row) {
      const TColourValue colour = PixelColour(pointX, PlaneY(region, row), limit);
      unsigned char* pixel = &pixels[3 * (row * PictureSize + column)];
      pixel[0] = colour & 0xFF;
      pixel[1] = (colour >> 8) & 0xFF;
      pixel[2] = (colour >> 16) & 0xFF;
    }
  }

  FILE* out = std::fopen(argv[5], "wb");
  if (out == nullptr) {
    std::perror(argv[5]);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", PictureSize, PictureSize);
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[5]);
    return 1;
  }
  return 0;
}
