// The view's text in PNG files: written as documented, read back to the same doubles, and every
// text that breaks its rules refused; the rows of each part.
#include "cli/view_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <limits>

#include "tests/support/test_names.h"

namespace {

struct TRoundTripCase {
  const char* Name;
  TView View;
  const char* Text;
};

const TRoundTripCase RoundTripCases[] = {
    {"seahorse",
     {{-0.748, 0.095, 0.006}, 5000, 400, 400, std::nullopt},
     "x=-0.748 y=0.095 side=0.006 limit=5000 size=400x400"},
    {"part",
     {{-2.5, -2, 4}, 1000, 4000, 3000, TPart{1, 4}},
     "x=-2.5 y=-2 side=4 limit=1000 size=4000x3000 part=1/4"},
    {"edit_box_number_and_negative_limit",
     {{4.16333634234434E-17, -0.5, 1}, -5, 1, 1000000, std::nullopt},
     "x=4.16333634234434e-17 y=-0.5 side=1 limit=-5 size=1x1000000"},
    {"seventeen_digits",
     {{0.1 + 0.2, -1.0 / 3, 2.0 / 3}, 2147483647, 1000000, 1, std::nullopt},
     "x=0.30000000000000004 y=-0.3333333333333333 side=0.6666666666666666 limit=2147483647 "
     "size=1000000x1"},
    {"extremes",
     {{-DBL_MAX, -0.0, std::numeric_limits<double>::denorm_min()}, 1, 7, 7, TPart{6, 7}},
     "x=-1.7976931348623157e+308 y=-0 side=5e-324 limit=1 size=7x7 part=6/7"},
    // A deep picture's numbers keep every digit as given, trailing zeros too, and its precision.
    {"deep",
     {{-0.75, 0.1, 0}, 300, 24, 16, std::nullopt, TDeepNumbers{"-0.7500", "+.1", "1E-1000", 3392}},
     "x=-0.7500 y=+.1 side=1E-1000 limit=300 size=24x16 precision=3392"},
    {"deep_part",
     {{-0.743643887037151, 0.13182590420533, 1e-14},
      20000,
      400,
      400,
      TPart{2, 3},
      TDeepNumbers{"-0.743643887037151", "0.131825904205330", "1e-14", 64}},
     "x=-0.743643887037151 y=0.131825904205330 side=1e-14 limit=20000 size=400x400 "
     "precision=64 part=2/3"},
};

class ViewRoundTripTest : public ::testing::TestWithParam<TRoundTripCase> {};

TEST_P(ViewRoundTripTest, TextReadsBackToTheSameView) {
  const TRoundTripCase& c = GetParam();
  EXPECT_EQ(FormatView(c.View), c.Text);
  const std::optional<TView> read = ParseView(c.Text);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(SameWholePicture(*read, c.View));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(read->Region.Y),
            std::bit_cast<std::uint64_t>(c.View.Region.Y));
  EXPECT_EQ(read->Part, c.View.Part);
  EXPECT_EQ(read->Deep, c.View.Deep);
}

// Two deep views are one picture only when their texts and precisions are the same, even where
// their doubles are; and a deep view is never today's view of the same doubles.
TEST(SameWholePicture, DeepViewsCompareByTextAndPrecision) {
  const TView deep{
      {-0.75, 0.1, 1e-20}, 300, 24, 16, std::nullopt, TDeepNumbers{"-0.75", "0.1", "1e-20", 128}};
  TView other = deep;
  EXPECT_TRUE(SameWholePicture(deep, other));
  other.Deep->Precision = 192;
  EXPECT_FALSE(SameWholePicture(deep, other));
  other = deep;
  other.Deep->X = "-0.750";
  EXPECT_FALSE(SameWholePicture(deep, other));
  other = deep;
  other.Deep.reset();
  EXPECT_FALSE(SameWholePicture(deep, other));
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewRoundTripTest, ::testing::ValuesIn(RoundTripCases), CaseName());

struct TRefusedCase {
  const char* Name;
  const char* Text;
};

const TRefusedCase RefusedCases[] = {
    {"empty", ""},
    {"field_missing", "x=0 y=0 side=1 limit=5"},
    {"field_twice", "x=0 y=0 side=1 limit=5 size=2x2 x=1"},
    {"unknown_field", "x=0 y=0 side=1 limit=5 size=2x2 colour=red"},
    {"two_spaces", "x=0  y=0 side=1 limit=5 size=2x2"},
    {"space_at_the_end", "x=0 y=0 side=1 limit=5 size=2x2 "},
    {"no_equals", "x=0 y=0 side=1 limit=5 size"},
    {"side_zero", "x=0 y=0 side=0 limit=5 size=2x2"},
    {"side_negative", "x=0 y=0 side=-1 limit=5 size=2x2"},
    {"x_hexadecimal", "x=0x1p1 y=0 side=1 limit=5 size=2x2"},
    {"y_infinite", "x=0 y=inf side=1 limit=5 size=2x2"},
    {"x_not_a_number", "x=nan y=0 side=1 limit=5 size=2x2"},
    {"limit_past_32_bits", "x=0 y=0 side=1 limit=2147483648 size=2x2"},
    {"size_square_only", "x=0 y=0 side=1 limit=5 size=2"},
    {"size_zero", "x=0 y=0 side=1 limit=5 size=0x2"},
    {"size_too_wide", "x=0 y=0 side=1 limit=5 size=1000001x2"},
    {"part_index_at_count", "x=0 y=0 side=1 limit=5 size=2x2 part=2/2"},
    {"part_more_than_rows", "x=0 y=0 side=1 limit=5 size=2x2 part=0/3"},
    {"part_negative", "x=0 y=0 side=1 limit=5 size=2x2 part=-1/2"},
    {"precision_below_64", "x=0 y=0 side=1 limit=5 size=2x2 precision=63"},
    {"precision_above_100000", "x=0 y=0 side=1 limit=5 size=2x2 precision=100001"},
    {"precision_twice", "x=0 y=0 side=1 limit=5 size=2x2 precision=64 precision=64"},
    {"deep_side_negative", "x=0 y=0 side=-1e-1000 limit=5 size=2x2 precision=64"},
    {"deep_side_zero", "x=0 y=0 side=0e-1000 limit=5 size=2x2 precision=64"},
    {"deep_exponent_too_far", "x=1e-1000002 y=0 side=1 limit=5 size=2x2 precision=64"},
    // Without a precision a view is today's, whose SIDE must be a double above 0.
    {"side_too_small_without_precision", "x=0 y=0 side=1e-1000 limit=5 size=2x2"},
};

class ViewRefusedTest : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(ViewRefusedTest, NamesNoView) {
  EXPECT_FALSE(ParseView(GetParam().Text).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewRefusedTest, ::testing::ValuesIn(RefusedCases), CaseName());

// Parts are bands of whole rows that meet without gap or overlap, even where N does not divide
// the height; their sizes differ by one row at most.
TEST(PartRows, BandsCoverEveryRowOnce) {
  for (const std::int32_t height : {1, 7, 400, 1001}) {
    for (std::int32_t count = 1; count <= std::min(height, 9); ++count) {
      std::int32_t next = 0;
      for (std::int32_t k = 0; k < count; ++k) {
        const TRowRange rows = PartRows(height, {k, count});
        EXPECT_EQ(rows.First, next) << height << " rows, part " << k << "/" << count;
        EXPECT_GE(rows.Count, height / count);
        EXPECT_LE(rows.Count, height / count + 1);
        next = rows.First + rows.Count;
      }
      EXPECT_EQ(next, height) << height << " rows, " << count << " parts";
    }
  }
  EXPECT_EQ(PartRows(10, {1, 3}).First, 3);  // floor(1 * 10 / 3)
  EXPECT_EQ(PartRows(10, {1, 3}).Count, 3);  // to floor(2 * 10 / 3) - 1 = 5
  EXPECT_EQ(PartRows(1000000, {999999, 1000000}).First, 999999);
}

}  // namespace
