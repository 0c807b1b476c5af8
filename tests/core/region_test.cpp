// The mapping of picture columns and rows onto a region, and the sums and quotient shown beside
// the picture.
#include "core/region.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/number_text.h"

namespace {

// Expected values are exact doubles: the last bits come from the double-extended products, so
// column 200 and row 200 miss -0.5 and 0 by the excess of PixelStep over 1/400. Pointer positions
// outside the picture (negative, or beyond 399) go through the same formula; the cases marked
// "double" are ones that arithmetic in double throughout would round differently. Through these
// tables the start-up region and the step are pinned as the picture uses them.
TEST(Region, PlaneXOfDefaultRegion) {
  struct Case {
    std::int32_t Column;
    double Expected;
  };
  const Case cases[] = {
      {0, -2.5},   {100, -1.5}, {200, -0.49999999999999994},
      {399, 1.49}, {-1, -2.51}, {-397, -6.47},  // double: -6.470000000000001
      {401, 1.51},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaneX(DefaultRegion, c.Column), c.Expected) << "column " << c.Column;
  }
}

TEST(Region, PlaneYOfDefaultRegion) {
  struct Case {
    std::int32_t Row;
    double Expected;
  };
  const Case cases[] = {
      {0, 2.0},
      {100, 1.0},
      {200, 4.163336342344337e-17},
      {399, -1.99},
      {-1, 2.0100000000000002},  // double: 2.01
      {-198, 3.98},              // double: 3.9800000000000004
      {428, -2.28},              // double: -2.2800000000000002
      {500, -3.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaneY(DefaultRegion, c.Row), c.Expected) << "row " << c.Row;
  }
}

// A selection pressed at column 100 and released at column 101 of the default region.
TEST(Region, OneColumnSelectionMagnifiesFourHundredTimes) {
  const double side = ExtendedDifference(PlaneX(DefaultRegion, 101), PlaneX(DefaultRegion, 100));
  EXPECT_EQ(side, 0.010000000000000009);
  EXPECT_EQ(Magnification(side), 399.99999999999966);
  EXPECT_EQ(NumberText(Magnification(side)), "400");
}

// The corner sums are rounded twice, first to double-extended and then to double, which differs
// from one rounding to double when the first lands on a tie: 1 + (2^-53 + 2^-105) becomes
// 1 + 2^-53 and then the even neighbour 1, where double arithmetic gives 1 + 2^-52.
TEST(Region, SumsAndDifferencesRoundThroughDoubleExtended) {
  const double justOverHalfUlp = std::ldexp(1.0 + std::ldexp(1.0, -52), -53);
  const double justOverQuarterUlp = std::ldexp(1.0 + std::ldexp(1.0, -52), -54);
  EXPECT_EQ(ExtendedSum(-2.5, 4.0), 1.5);
  EXPECT_EQ(ExtendedSum(-2.0, 4.0), 2.0);
  EXPECT_EQ(ExtendedSum(1.0, justOverHalfUlp), 1.0);
  EXPECT_EQ(ExtendedDifference(1.0, -justOverHalfUlp), 1.0);
  EXPECT_EQ(ExtendedDifference(1.0, justOverQuarterUlp), 1.0);
}

TEST(Region, Magnification) {
  EXPECT_EQ(Magnification(4.0), 1.0);
  EXPECT_EQ(NumberText(Magnification(DefaultRegion.Size)), "1");
  // 4 / DBL_MIN is 2^1024, just past the double range; one ulp more side stays inside it.
  EXPECT_EQ(Magnification(std::nextafter(DBL_MIN, 1.0)), std::nextafter(DBL_MAX, 0.0));
  const double tooSmall[] = {DBL_MIN, 2.2e-308, 1e-308, 1e-320, std::nextafter(0.0, 1.0)};
  for (double side : tooSmall) {
    const double m = Magnification(side);
    EXPECT_TRUE(std::isinf(m) && m > 0) << side << " gives " << m;
  }
}

}  // namespace
