// The band engine: bands of rows of pictures of any width and height equal PixelColour over the
// rectangle mapping, in any order and at any part of the picture; the workers stay within the
// bands the caller has not released; a stopped picture gives way to the next.
#include "core/band_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/render_engine.h"
#include "tests/support/test_names.h"

namespace {

constexpr TRegion BoundaryRich{-0.748, 0.095, 0.006};

// The definition: PixelColour over the mapping, row-major, rows First to First + Count - 1.
std::vector<TColourValue> Oracle(const TRegion& Region, std::int32_t Limit, std::int32_t Width,
                                 std::int32_t Height, std::int32_t First, std::int32_t Count) {
  std::vector<TColourValue> picture;
  for (std::int32_t r = First; r < First + Count; ++r) {
    const double y = PlaneY(Region, r, Width, Height);
    for (std::int32_t c = 0; c < Width; ++c)
      picture.push_back(PixelColour(PlaneX(Region, c, Width), y, Limit));
  }
  return picture;
}

// Takes every band in order, as the command line does, and gathers them row-major by row number.
std::vector<TColourValue> TakeAll(TBandEngine& Engine, const std::vector<TBand>& Bands,
                                  std::int32_t Width, std::int32_t First, std::int32_t Count) {
  std::vector<TColourValue> picture(std::size_t(Width) * std::size_t(Count));
  for (std::size_t i = 0; i < Bands.size(); ++i) {
    while (!Engine.WaitForBand(i, std::chrono::milliseconds(100))) {
    }
    const TColourValue* band = Engine.Band(i);
    for (std::int32_t c = 0; c < Width; ++c) {
      for (std::int32_t r = 0; r < Bands[i].Rows; ++r) {
        picture[std::size_t(Bands[i].FirstRow + r - First) * std::size_t(Width) + std::size_t(c)] =
            band[std::size_t(c) * std::size_t(Bands[i].Rows) + std::size_t(r)];
      }
    }
    Engine.ReleaseBand(i);
  }
  return picture;
}

void ExpectSame(const std::vector<TColourValue>& Expected, const std::vector<TColourValue>& Actual,
                std::int32_t Width) {
  ASSERT_EQ(Expected.size(), Actual.size());
  std::size_t differing = 0;
  std::string first;
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    if (Expected[i] == Actual[i]) continue;
    if (differing++ == 0) {
      first = "row " + std::to_string(i / std::size_t(Width)) + ", column " +
              std::to_string(i % std::size_t(Width));
    }
  }
  EXPECT_EQ(differing, 0u) << "first difference at " << first;
}

// Bands of BandRows rows over rows First to First + Count - 1, top down or bottom up.
std::vector<TBand> EvenBands(std::int32_t First, std::int32_t Count, std::int32_t BandRows,
                             bool BottomUp) {
  std::vector<TBand> bands;
  for (std::int32_t start = First; start < First + Count; start += BandRows)
    bands.push_back({start, std::min(BandRows, First + Count - start)});
  if (BottomUp) std::reverse(bands.begin(), bands.end());
  return bands;
}

struct TPictureCase {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t First;  // the rows the bands cover
  std::int32_t Count;
  std::int32_t BandRows;
  bool BottomUp;
  unsigned Threads;
};

const TPictureCase PictureCases[] = {
    {"one_pixel", DefaultRegion, 200, 1, 1, 0, 1, 1, false, 2},
    {"square_many_bands", BoundaryRich, 300, 257, 257, 0, 257, 5, false, 2},
    {"square_bottom_up", DefaultRegion, 200, 120, 120, 0, 120, 7, true, 3},
    {"wide", BoundaryRich, 250, 600, 40, 0, 40, 3, false, 2},
    {"tall_one_band", DefaultRegion, 200, 30, 500, 0, 500, 500, false, 2},
    {"tall_bottom_up", BoundaryRich, 200, 45, 300, 0, 300, 11, true, 1},
    {"middle_rows_only", DefaultRegion, 200, 200, 90, 13, 17, 4, true, 5},
    {"more_threads_than_columns", BoundaryRich, 300, 3, 60, 0, 60, 2, false, 8},
    {"n257x100", BoundaryRich, 300, 257, 100, 0, 100, 9, false, 2},
    {"n100x257", BoundaryRich, 300, 100, 257, 0, 257, 16, true, 2},
    {"n1x1000", DefaultRegion, 200, 1, 1000, 0, 1000, 64, false, 2},
};

class BandPictureTest : public ::testing::TestWithParam<TPictureCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(BandPictureTest, BandsEqualPixelColourOverTheMapping) {
  const TPictureCase& c = GetParam();
  const std::vector<TBand> bands = EvenBands(c.First, c.Count, c.BandRows, c.BottomUp);
  TBandEngine engine(c.Threads);
  engine.Start(c.Region, c.Limit, c.Width, c.Height, bands);
  ExpectSame(Oracle(c.Region, c.Limit, c.Width, c.Height, c.First, c.Count),
             TakeAll(engine, bands, c.Width, c.First, c.Count), c.Width);
  EXPECT_EQ(engine.PixelsDone(), std::uint64_t(c.Width) * std::uint64_t(c.Count));
}

INSTANTIATE_TEST_SUITE_P(Cases, BandPictureTest, ::testing::ValuesIn(PictureCases), CaseName());

// The window's square picture, taken in bands, is the one its own engine draws.
TEST(BandEngine, WindowSizeIsTheWindowsPicture) {
  SetFloatEnvironment();
  const std::vector<TBand> bands = SplitIntoBands(0, PictureSize, PictureSize, false);
  TBandEngine engine(2);
  engine.Start(BoundaryRich, 500, PictureSize, PictureSize, bands);
  const std::vector<TColourValue> taken = TakeAll(engine, bands, PictureSize, 0, PictureSize);
  const std::vector<TColourValue> window = RenderPicture(BoundaryRich, 500, 2);  // column-major
  std::size_t differing = 0;
  for (std::size_t c = 0; c < PictureSize; ++c) {
    for (std::size_t r = 0; r < PictureSize; ++r)
      differing += taken[r * PictureSize + c] != window[c * PictureSize + r];
  }
  EXPECT_EQ(differing, 0u);
}

// Until the caller releases a band, the workers colour no band beyond the held ones; each
// release lets them take one more.
TEST(BandEngine, WorkersWaitForReleasedBands) {
  SetFloatEnvironment();
  constexpr std::int32_t Width = 50, Rows = 4;
  const std::vector<TBand> bands = EvenBands(0, 8 * Rows, Rows, false);
  TBandEngine engine(2);
  engine.Start(DefaultRegion, 100, Width, 8 * Rows, bands);
  for (std::size_t i = 0; i < TBandEngine::HeldBands; ++i)
    ASSERT_TRUE(engine.WaitForBand(i, std::chrono::minutes(1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(engine.PixelsDone(), TBandEngine::HeldBands * Width * Rows);
  EXPECT_FALSE(engine.WaitForBand(TBandEngine::HeldBands, std::chrono::milliseconds(50)));
  engine.ReleaseBand(0);
  EXPECT_TRUE(engine.WaitForBand(TBandEngine::HeldBands, std::chrono::minutes(1)));
}

// A picture at the largest limit is stopped at once, and the engine then draws the next whole.
TEST(BandEngine, CancelledPictureGivesWayToTheNext) {
  SetFloatEnvironment();
  const std::vector<TBand> endless = EvenBands(0, 400, 10, false);
  TBandEngine engine(2);
  engine.Start(BoundaryRich, INT32_MAX, 400, 400, endless);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine.Cancel();
  EXPECT_FALSE(engine.WaitForBand(0, std::chrono::milliseconds(1)));
  const std::vector<TBand> bands = EvenBands(0, 30, 4, true);
  engine.Start(DefaultRegion, 150, 70, 30, bands);
  ExpectSame(Oracle(DefaultRegion, 150, 70, 30, 0, 30), TakeAll(engine, bands, 70, 0, 30), 70);
}

struct TSplitCase {
  const char* Name;
  std::int32_t First;
  std::int32_t Count;
  std::int32_t Width;
  bool BottomUp;
  std::vector<TBand> Expected;
};

const TSplitCase SplitCases[] = {
    // BandPixels / 4096 = 256 rows a band.
    {"top_down", 0, 600, 4096, false, {{0, 256}, {256, 256}, {512, 88}}},
    {"bottom_up", 0, 600, 4096, true, {{344, 256}, {88, 256}, {0, 88}}},
    {"rows_of_a_part", 100, 300, 4096, false, {{100, 256}, {356, 44}}},
    {"fewer_rows_than_a_band", 5, 3, 400, true, {{5, 3}}},
    // A picture wider than a band still has bands of MinBandRows rows, as long as they hold no
    // more than MaxBandPixels = 2^21 pixels; wider ones have as many rows as fit, one at least.
    {"wider_than_a_band", 0, 20, 200000, false, {{0, 8}, {8, 8}, {16, 4}}},
    {"widest_with_eight_rows", 0, 20, 262144, false, {{0, 8}, {8, 8}, {16, 4}}},
    {"too_wide_for_eight_rows", 0, 10, 262145, false, {{0, 7}, {7, 3}}},
    {"a_million_wide", 0, 5, 1000000, false, {{0, 2}, {2, 2}, {4, 1}}},
    {"a_million_wide_bottom_up", 0, 3, 1000000, true, {{1, 2}, {0, 1}}},
    {"wider_than_the_largest_band", 0, 2, 3000000, false, {{0, 1}, {1, 1}}},
    {"one_row", 0, 1, 1000000, true, {{0, 1}}},
};

class SplitTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitTest, BandsCoverTheRowsInOrder) {
  const TSplitCase& c = GetParam();
  const std::vector<TBand> bands = SplitIntoBands(c.First, c.Count, c.Width, c.BottomUp);
  ASSERT_EQ(bands.size(), c.Expected.size());
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_EQ(bands[i].FirstRow, c.Expected[i].FirstRow) << "band " << i;
    EXPECT_EQ(bands[i].Rows, c.Expected[i].Rows) << "band " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTest, ::testing::ValuesIn(SplitCases), CaseName());

}  // namespace
