// The estimate of the time left: the arithmetic from work done to time left, the order of the
// pre-pass's slices, the work done after a number of pixels in the order the band engine colours
// them (bands alone or sharing their group's costs), how thin bands are grouped so that the map
// stays small at any shape, and the pre-pass's map of a real picture covering every band and
// heeding a stop.
#include "cli/work_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/band_engine.h"

#include "tests/support/test_names.h"

namespace {

struct TLeftCase {
  const char* Name;
  double Elapsed;
  double Done;
  double Total;
  double Left;
};

const TLeftCase LeftCases[] = {
    {"quarter_done", 10, 25, 100, 30},
    {"most_done", 4, 80, 100, 1},
    {"costly_part_first", 90, 90, 100, 10},
    {"nothing_done_is_unknown", 10, 0, 100, -1},
    {"all_done", 10, 100, 100, 0},
    {"past_the_total", 10, 110, 100, 0},
    {"no_time_yet", 0, 50, 100, -1},
    {"nothing_to_do", 0, 0, 0, 0},
    // The first moments' rate is the start's: unknown until a quarter of a second has gone.
    {"just_begun", 0.1, 1, 100, -1},
    {"a_quarter_second_in", 0.25, 1, 100, 24.75},
};

class TimeLeftTest : public ::testing::TestWithParam<TLeftCase> {};

TEST_P(TimeLeftTest, ElapsedTimesWorkLeftOverWorkDone) {
  const TLeftCase& c = GetParam();
  EXPECT_DOUBLE_EQ(TimeLeft(c.Elapsed, c.Done, c.Total), c.Left);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeLeftTest, ::testing::ValuesIn(LeftCases), CaseName());

// The pre-pass takes every slice once, and slices taken one after another far apart, so that a
// change of the processor's speed during it does not fall on the first or the last bands alone:
// the first tenth of the slices taken lies in at least 8 of the picture's tenths (in 5 with a
// stride of 0.61 rather than the golden ratio's fraction, in 1 taken in order).
TEST(PrePassStride, TakesEverySliceOnceSpreadOverThePicture) {
  for (const std::size_t count : {1u, 2u, 3u, 10u, 100u, 250u, 3750u, 4096u}) {
    const std::size_t stride = PrePassStride(count);
    std::vector<bool> taken(count, false);
    std::vector<bool> tenths(10, false);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t slice = k * stride % count;
      EXPECT_FALSE(taken[slice]) << count << " slices: slice " << slice << " taken twice";
      taken[slice] = true;
      if (k < (count + 9) / 10) tenths[slice * 10 / count] = true;
    }
    if (count >= 100) {
      EXPECT_GE(std::count(tenths.begin(), tenths.end(), true), 8) << count << " slices";
    }
  }
}

// Two bands of a picture 5 columns wide, 2 rows and 1 row high, in slices of 2 columns (the last
// slice 1 column): band 0 costs 1, 2 and 4 from the left, band 1 costs 8, 16 and 32.
TWorkMap SmallMap() {
  return TWorkMap({{0, 2}, {2, 1}}, 5, 2, {1, 2, 4, 8, 16, 32});
}

struct TDoneCase {
  const char* Name;
  std::uint64_t Pixels;
  double Done;
};

const TDoneCase DoneCases[] = {
    {"nothing", 0, 0},
    {"half_a_slice", 2, 0.5},
    {"three_quarters_of_a_slice", 3, 0.75},
    {"first_slice", 4, 1},
    {"into_the_second_slice", 5, 1.5},
    {"into_the_narrow_last_slice", 9, 5},
    {"first_band", 10, 7},
    {"first_band_and_a_column", 11, 7 + 4},
    {"two_slices_of_the_second_band", 14, 7 + 8 + 16},
    {"everything", 15, 63},
    {"more_than_everything", 1000, 63},
};

class WorkDoneTest : public ::testing::TestWithParam<TDoneCase> {};

TEST_P(WorkDoneTest, BandsInOrderThenColumnsFromTheLeft) {
  const TWorkMap map = SmallMap();
  EXPECT_DOUBLE_EQ(map.Total(), 63);
  EXPECT_DOUBLE_EQ(map.Done(GetParam().Pixels), GetParam().Done);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkDoneTest, ::testing::ValuesIn(DoneCases), CaseName());

// The same picture, its two bands sharing one group's costs 9, 18 and 36: band 0 (2 rows)
// takes two thirds of each, band 1 (1 row) the last third.
TEST(WorkDone, BandsOfAGroupShareItsCostsByTheirRows) {
  const TWorkMap map({{0, 2}, {2, 1}}, 5, 2, {9, 18, 36}, {2});
  EXPECT_DOUBLE_EQ(map.Total(), 63);
  EXPECT_DOUBLE_EQ(map.Done(4), 6);                         // band 0's first slice
  EXPECT_DOUBLE_EQ(map.Done(10), 42);                       // band 0 whole
  EXPECT_DOUBLE_EQ(map.Done(13), 42 + (9 + 18 * 0.5) / 3);  // band 1 into its second slice
  EXPECT_DOUBLE_EQ(map.Done(15), 63);
}

struct TShapeCase {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
  bool BottomUp;
};

const TShapeCase ShapeCases[] = {
    {"square", 4000, 4000, false},
    {"a_million_by_200", 1000000, 200, false},
    {"a_million_by_200_bottom_up", 1000000, 200, true},
    {"a_million_by_one", 1000000, 1, false},
    {"200_by_a_million", 200, 1000000, false},
    {"a_million_square", 1000000, 1000000, false},
};

class GroupBandsTest : public ::testing::TestWithParam<TShapeCase> {};

// However the picture is shaped, the map stays within about 2^18 cells, every group but the last
// has the rows that takes and closes as soon as it has them (so that the map keeps as fine a grain
// as it can), the groups take every band once, in order, and every band keeps its own costs
// where that fits.
TEST_P(GroupBandsTest, KeepsTheMapSmallAndEveryBandInOrder) {
  const TShapeCase& shape = GetParam();
  const std::vector<TBand> bands = SplitIntoBands(0, shape.Height, shape.Width, shape.BottomUp);
  const std::vector<std::size_t> groups = GroupBands(bands, shape.Width);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(std::accumulate(groups.begin(), groups.end(), std::size_t(0)), bands.size());
  const std::uint64_t slices =
      (std::uint64_t(shape.Width) + PrePassColumnStep - 1) / PrePassColumnStep;
  EXPECT_LE(groups.size() * slices, (std::uint64_t(1) << 18) + slices);
  // The rows a group needs for the map to stay within its cells.
  const std::uint64_t needed =
      (std::uint64_t(shape.Height) * slices + (std::uint64_t(1) << 18) - 1) >> 18;
  std::size_t first = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    ASSERT_GE(groups[g], 1u);
    std::uint64_t rows = 0;
    for (std::size_t b = first; b < first + groups[g]; ++b) rows += std::uint64_t(bands[b].Rows);
    const std::uint64_t last = std::uint64_t(bands[first + groups[g] - 1].Rows);
    if (g + 1 < groups.size()) {
      EXPECT_GE(rows, needed) << "group " << g;
      EXPECT_LT(rows - last, needed) << "group " << g;
    }
    first += groups[g];
  }
  if (bands.size() * slices <= (std::uint64_t(1) << 18)) {
    EXPECT_EQ(groups.size(), bands.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupBandsTest, ::testing::ValuesIn(ShapeCases), CaseName());

// A picture 40 columns wide in bands of 3, 20 and 1 rows, bottom band first as a BMP file takes
// them: the pre-pass finds work in every band (a band thinner than the step is sampled too) and
// every slice, and the work done grows with every band to the whole.
TEST(EstimateWork, CoversEveryBandOfThePicture) {
  const std::vector<TBand> bands = {{21, 3}, {1, 20}, {0, 1}};
  const std::optional<TWorkMap> map =
      EstimateWork({-0.748, 0.095, 0.006}, 500, 40, 24, bands, 2, [] { return false; });
  ASSERT_TRUE(map.has_value());
  EXPECT_GT(map->Total(), 0);
  std::uint64_t pixels = 0;
  double before = 0;
  for (const TBand& band : bands) {
    for (std::int32_t column = 1; column <= 40; ++column) {
      const double done = map->Done(pixels + std::uint64_t(band.Rows) * std::uint64_t(column));
      EXPECT_GT(done, before) << "band from row " << band.FirstRow << ", column " << column;
      before = done;
    }
    pixels += std::uint64_t(band.Rows) * 40;
  }
  EXPECT_DOUBLE_EQ(map->Done(pixels), map->Total());
}

// Asked to stop, the pre-pass gives up at once, even at a limit that would take hours.
TEST(EstimateWork, StopsWhenAsked) {
  const std::vector<TBand> bands = {{0, 400}};
  int asked = 0;
  const std::optional<TWorkMap> map =
      EstimateWork({-0.748, 0.095, 0.006}, 2147483647, 400, 400, bands, 1, [&] {
        ++asked;
        return true;
      });
  EXPECT_FALSE(map.has_value());
  EXPECT_GE(asked, 1);
}

}  // namespace
