// Draws whole pictures with the core's arithmetic and again with the other double-extended
// implementation (the software type against the x87 unit, or the other way round), and requires
// every coordinate and every pixel to be the same.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/escape.h"
#include "core/escape_orbit.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/soft_float80.h"
#include "tests/support/test_names.h"

#if LDBL_MANT_DIG == 64

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TPicture {
  const char* Name;
  TRegion Region;
  std::int32_t IterLimit;
};

namespace {

// Whichever implementation the core does not compute with.
using TOther = std::conditional_t<ExtendedIsSoftware, long double, TSoftFloat80>;

// The mapping of region.cpp and the iteration of escape.cpp, written over the number type so that
// this test can run them with the implementation the core was not built with.
double OtherPlaneX(const TRegion& Region, std::int32_t Column) {
  const TOther step = PixelStep;
  return static_cast<double>((TOther(Column) * TOther(Region.Size)) * step + TOther(Region.X));
}

double OtherPlaneY(const TRegion& Region, std::int32_t Row) {
  const TOther step = PixelStep;
  const double fromBottom = static_cast<double>(std::int64_t{PictureSize} - Row);
  return static_cast<double>((TOther(fromBottom) * TOther(Region.Size)) * step + TOther(Region.Y));
}

TColourValue OtherPixelColour(double PointX, double PointY, std::int32_t IterLimit) {
  const TOrbitEnd<TOther> end = EscapeOrbit<TOther>(PointX, PointY, IterLimit);
  return end.Escaped ? PaletteColour(end.Count) : 0;
}

// The start-up picture; deep zooms at high limits, where orbits are long and the last bit decides;
// one at the resolution of doubles, where neighbouring pixels share coordinates; the tip of the
// needle, where imaginary parts are tiny against real ones; and regions whose coordinates are so
// tiny or so huge that their squares leave the double range.
const TPicture Pictures[] = {
    {"default", DefaultRegion, 1000},
    {"seahorse_valley", {-0.7436447865, 0.1318252531, 1e-9}, 10000},
    {"elephant_valley", {0.2549870375, 0.0005335, 1e-8}, 5000},
    {"at_double_resolution", {-0.10109636384564, 0.95628651080912, 4e-14}, 5000},
    {"needle_tip", {-2.0000000000001, -2e-13, 4e-13}, 2000},
    {"tiny_coordinates", {-2e-300, -2e-300, 4e-300}, 50},
    {"huge_coordinates", {-2e300, -2e300, 4e300}, 50},
};

class SoftPicture : public testing::TestWithParam<TPicture> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(SoftPicture, EveryPixelMatchesTheOtherArithmetic) {
  const TPicture& picture = GetParam();
  int coordinateMismatches = 0;
  int pixelMismatches = 0;
  std::string first;
  for (int row = 0; row < PictureSize; ++row) {
    if (PlaneY(picture.Region, row) != OtherPlaneY(picture.Region, row)) ++coordinateMismatches;
  }
  for (int column = 0; column < PictureSize; ++column) {
    const double x = PlaneX(picture.Region, column);
    if (x != OtherPlaneX(picture.Region, column)) ++coordinateMismatches;
    for (int row = 0; row < PictureSize; ++row) {
      const double y = PlaneY(picture.Region, row);
      const TColourValue colour = PixelColour(x, y, picture.IterLimit);
      const TColourValue other = OtherPixelColour(x, y, picture.IterLimit);
      if (colour != other && ++pixelMismatches == 1) {
        first = "column " + std::to_string(column) + ", row " + std::to_string(row);
      }
    }
  }
  EXPECT_EQ(coordinateMismatches, 0);
  EXPECT_EQ(pixelMismatches, 0) << "first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Regions, SoftPicture, testing::ValuesIn(Pictures), CaseName());

}  // namespace

#else

TEST(SoftPicture, NeedsTheX87ToCompareWith) {
  GTEST_SKIP() << "long double is not the x87 double-extended format on this target";
}

#endif
