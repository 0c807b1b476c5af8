// The pixel-to-plane mapping for pictures of any size: the window's 400-pixel mapping unchanged,
// the step the double nearest 1/Pixels, and the double-extended rounding kept at every size.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/region.h"
#include "tests/support/test_names.h"

namespace {

struct TRegionCase {
  const char* Name;
  TRegion Region;
};

const TRegionCase Regions[] = {
    {"default", DefaultRegion},
    {"seahorse", {-0.748, 0.095, 0.006}},
    {"deep", {-0.7436438870371587, 0.1318259042053119, 3.7e-13}},
    {"tiny_corner", {4.16333634234434E-17, -0.5, 1}},
    {"huge", {-1e300, 1e300, 1e301}},
};

class WindowMappingTest : public ::testing::TestWithParam<TRegionCase> {};

// Bit for bit, so that a zero of the other sign would show too; pointer positions outside the
// picture included, as the drag uses them.
TEST_P(WindowMappingTest, SizedMappingAtPictureSizeIsTheWindowsMapping) {
  const TRegion& region = GetParam().Region;
  for (std::int32_t i = -PictureSize; i <= 2 * PictureSize; ++i) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(PlaneX(region, i, PictureSize)),
              std::bit_cast<std::uint64_t>(PlaneX(region, i)))
        << "column " << i;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(PlaneY(region, i, PictureSize)),
              std::bit_cast<std::uint64_t>(PlaneY(region, i)))
        << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowMappingTest, ::testing::ValuesIn(Regions), CaseName());

// Whether Step is the double nearest 1/Pixels, judged in integers: with Step = m * 2^e, the
// distance of Step from 1/Pixels is |m * Pixels - 2^-e| / (Pixels * 2^-e), so the neighbours
// m - 1 and m + 1 must give larger numerators.
bool NearestToReciprocal(double Step, std::int32_t Pixels) {
  int exponent = 0;
  const double fraction = std::frexp(Step, &exponent);
  const auto significand = static_cast<__int128>(std::ldexp(fraction, 53));
  const int scale = 53 - exponent;  // Step = significand * 2^-scale
  if (scale <= 0 || scale >= 126) return false;
  const __int128 one = __int128{1} << scale;
  const auto distance = [&](__int128 m) {
    const __int128 d = m * Pixels - one;
    return d < 0 ? -d : d;
  };
  return distance(significand) < distance(significand - 1) &&
         distance(significand) < distance(significand + 1);
}

struct TStepCase {
  const char* Name;
  std::int32_t Pixels;
};

class PixelStepTest : public ::testing::TestWithParam<TStepCase> {};

TEST_P(PixelStepTest, StepIsTheDoubleNearestTheReciprocal) {
  const std::int32_t pixels = GetParam().Pixels;
  EXPECT_TRUE(NearestToReciprocal(PixelStepOf(pixels), pixels)) << PixelStepOf(pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelStepTest,
                         ::testing::Values(TStepCase{"three", 3}, TStepCase{"seven", 7},
                                           TStepCase{"n257", 257}, TStepCase{"n400", 400},
                                           TStepCase{"n1000", 1000}, TStepCase{"n4000", 4000},
                                           TStepCase{"n16383", 16383}),
                         CaseName());

// The check itself tells a neighbour from the nearest double.
TEST(PixelStep, NearestCheckRefusesTheNeighbours) {
  for (const std::int32_t pixels : {3, 257, 1000}) {
    const double step = PixelStepOf(pixels);
    EXPECT_FALSE(NearestToReciprocal(std::nextafter(step, 0.0), pixels)) << pixels;
    EXPECT_FALSE(NearestToReciprocal(std::nextafter(step, 1.0), pixels)) << pixels;
  }
}

TEST(PixelStep, WindowStepIsTheStepOfItsSize) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(PixelStepOf(PictureSize)),
            std::bit_cast<std::uint64_t>(PixelStep));
}

// Expected values are exact doubles worked out with exact fractions, rounding to 64 bits after
// each operation and to 53 bits at the end. The cases marked "double" are ones that arithmetic in
// double throughout would round differently; a power-of-two size maps exactly.
struct TPointCase {
  const char* Name;
  std::int32_t Pixels;
  std::int32_t Index;  // a column for PlaneX, a row for PlaneY
  bool Row;
  double Expected;
};

const TPointCase PointCases[] = {
    {"n1000_column_0", 1000, 0, false, -2.5},
    {"n1000_column_61", 1000, 61, false, -2.256},  // double: -2.2560000000000002
    {"n1000_column_500", 1000, 500, false, -0.49999999999999994},
    {"n1000_column_1000", 1000, 1000, false, 1.5},
    {"n1000_row_0", 1000, 0, true, 2.0},
    {"n1000_row_9", 1000, 9, true, 1.9640000000000002},  // double: 1.964
    {"n1000_row_1000", 1000, 1000, true, -2.0},
    {"n257_column_98", 257, 98, false, -0.9747081712062257},  // double: -0.9747081712062258
    {"n257_row_4", 257, 4, true, 1.9377431906614786},         // double: 1.9377431906614788
    {"n256_column_128", 256, 128, false, -0.5},
    {"n256_row_128", 256, 128, true, 0.0},
    {"n256_column_255", 256, 255, false, 1.484375},
    {"n1_column_1", 1, 1, false, 1.5},
    {"n1_row_0", 1, 0, true, 2.0},
};

class SizedMappingTest : public ::testing::TestWithParam<TPointCase> {};

TEST_P(SizedMappingTest, MapsThroughDoubleExtended) {
  const TPointCase& c = GetParam();
  const double mapped =
      c.Row ? PlaneY(DefaultRegion, c.Index, c.Pixels) : PlaneX(DefaultRegion, c.Index, c.Pixels);
  EXPECT_EQ(mapped, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizedMappingTest, ::testing::ValuesIn(PointCases), CaseName());

// Rows of pictures Width by Height over the default region, worked out as above: the side spans
// the width, and the rows step as the columns do, whatever the height.
struct TRowCase {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t Row;
  double Expected;
};

const TRowCase RowCases[] = {
    {"wide_top", 1000, 300, 0, -0.7999999999999999},  // double: -0.8
    {"wide_row_9", 1000, 300, 9, -0.836},             // double: -0.8360000000000001
    {"wide_bottom", 1000, 300, 300, -2.0},
    {"tall_row_4", 300, 1000, 4, 11.280000000000001},
    {"n3_by_7_top", 3, 7, 0, 7.333333333333333},  // double: 7.333333333333332
};

class RectangleMappingTest : public ::testing::TestWithParam<TRowCase> {};

TEST_P(RectangleMappingTest, RowsStepAsTheColumnsDo) {
  const TRowCase& c = GetParam();
  EXPECT_EQ(PlaneY(DefaultRegion, c.Row, c.Width, c.Height), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RectangleMappingTest, ::testing::ValuesIn(RowCases), CaseName());

// A picture Width wide lies on the grid of the square picture of that width: its bottom row is
// the square's bottom row, and each row above it the square's row as far above, for heights
// below, equal to and above the width. At Width == Height the rows are the square's, bit for bit.
TEST(RectangleMapping, RowsLieOnTheSquaresGrid) {
  const TRegion seahorse{-0.748, 0.095, 0.006};
  for (const std::int32_t width : {1, 257, 400, 1000}) {
    for (const std::int32_t height : {1, 3, width, 2 * width + 1}) {
      for (std::int32_t row = 0; row <= height; ++row) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(PlaneY(seahorse, row, width, height)),
                  std::bit_cast<std::uint64_t>(PlaneY(seahorse, row + width - height, width)))
            << width << " x " << height << ", row " << row;
      }
    }
  }
}

}  // namespace
