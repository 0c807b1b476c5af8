#include "core/render_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/column_kernel.h"
#include "core/escape.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "core/region.h"
#include "tests/support/picture_oracle.h"

namespace {

class RenderEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

constexpr TRegion InteriorHeavy{-0.9, -0.3, 0.6};
constexpr TRegion BoundaryRich{-0.748, 0.095, 0.006};
constexpr TRegion OffTheSet{0.5, -0.25, 0.5};

std::size_t Index(int Column, int Row) {
  return std::size_t(Column) * PictureSize + Row;
}

struct TPictureCase {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
};

TEST_F(RenderEngineTest, PictureEqualsPixelColourAtEveryThreadCount) {
  const TPictureCase cases[] = {
      {"default, limit 0", DefaultRegion, 0},
      {"default, limit 1", DefaultRegion, 1},
      {"default, limit 2", DefaultRegion, 2},
      {"default, negative limit", DefaultRegion, -7},
      {"default, limit 100", DefaultRegion, 100},
      {"default, limit 1000", DefaultRegion, 1000},
      {"interior-heavy, limit 1500", InteriorHeavy, 1500},
      {"boundary-rich, limit 1000", BoundaryRich, 1000},
      {"off the set, limit 1000", OffTheSet, 1000},
  };
  for (const TPictureCase& test : cases) {
    const std::vector<TColourValue> expected = OraclePicture(test.Region, test.Limit);
    for (const unsigned threads : {1u, 2u, 5u}) {
      ExpectSamePicture(expected, RenderPicture(test.Region, test.Limit, threads),
                        std::string(test.Name) + ", " + std::to_string(threads) + " threads");
    }
  }
}

// Runs the passes of EscapeCount from c until a state repeats (Floyd's tortoise and hare) or
// MaxPasses have run. A repeat before any escape test fired means the orbit cycles for ever
// through tested states: the point is black at every limit. The pass is the engine's, but the
// repeats are found without its cycle detector.
bool ProvedPeriodic(double Cr, double Ci, std::int64_t MaxPasses) {
  struct TState {
    Extended Zr = 0;
    Extended Zi = 0;
  };
  const auto pass = [&](TState& z) { return EscapeStep(z.Zr, z.Zi, Cr, Ci, EscapeRadiusSquared); };
  TState tortoise;
  TState hare;
  for (std::int64_t n = 0; n < MaxPasses; ++n) {
    if (pass(hare) || pass(hare)) return false;
    pass(tortoise);
    if (tortoise.Zr == hare.Zr && tortoise.Zi == hare.Zi) return true;
  }
  return false;
}

// At the largest limit the oracle cannot run on points that never escape. A point that escapes
// within Probe passes has the same colour at every larger limit; every other sampled point must
// be proven periodic independently, and then be black.
TEST_F(RenderEngineTest, LargestLimitMatchesEscapesAndProvenCycles) {
  struct TCase {
    const char* Name;
    TRegion Region;
    int Stride;  // every Stride-th column and row is checked
  };
  const TCase cases[] = {
      {"escaping points and period-3 and higher interiors", {-0.2, 0.9, 0.3}, 1},
      {"main cardioid interior", {-0.6, -0.2, 0.4}, 8},
  };
  constexpr std::int32_t Probe = 20000;
  constexpr std::int64_t ProofPasses = 4'000'000;
  for (const TCase& test : cases) {
    const std::vector<TColourValue> picture = RenderPicture(test.Region, INT32_MAX, 2);
    int escaping = 0;
    int periodic = 0;
    for (int c = 0; c < PictureSize; c += test.Stride) {
      const double x = PlaneX(test.Region, c);
      for (int r = 0; r < PictureSize; r += test.Stride) {
        const double y = PlaneY(test.Region, r);
        const TColourValue probed = PixelColour(x, y, Probe);
        if (probed != 0) {
          ++escaping;
          ASSERT_EQ(picture[Index(c, r)], probed) << test.Name << ": column " << c << ", row " << r;
        } else {
          ++periodic;
          ASSERT_TRUE(ProvedPeriodic(x, y, ProofPasses))
              << test.Name << ": column " << c << ", row " << r << " is undecided";
          ASSERT_EQ(picture[Index(c, r)], 0u) << test.Name << ": column " << c << ", row " << r;
        }
      }
    }
    EXPECT_GT(periodic, 0) << test.Name;
    if (test.Stride == 1) {
      EXPECT_GT(escaping, 0) << test.Name;
    }
  }
}

// The kernel alone, at every interleave width, with and without the trap, on columns where
// lanes finish at very different times, and on columns shorter than the lanes.
TEST_F(RenderEngineTest, KernelEqualsPixelColourAtEveryWidth) {
  struct TCase {
    const char* Name;
    TRegion Region;
    std::int32_t Limit;
    int Rows;
  };
  const TCase cases[] = {
      {"boundary-rich", BoundaryRich, 1000, PictureSize},
      {"interior-heavy", InteriorHeavy, 1500, PictureSize},
      {"default, limit 2", DefaultRegion, 2, PictureSize},
      {"two rows", InteriorHeavy, 1500, 2},
      {"no rows", InteriorHeavy, 1500, 0},
  };
  std::vector<double> ys(PictureSize);
  std::vector<TColourValue> column(PictureSize);
  for (const TCase& test : cases) {
    for (int r = 0; r < PictureSize; ++r) ys[r] = PlaneY(test.Region, r);
    for (int c = 7; c < PictureSize; c += 48) {
      const double x = PlaneX(test.Region, c);
      for (int lanes = 1; lanes <= MaxLanes; ++lanes) {
        for (const bool trap : {false, true}) {
          column.assign(PictureSize, 0xDEADBEEF);
          ASSERT_TRUE(ColourColumn(x, ys.data(), test.Rows, test.Limit, column.data(), nullptr,
                                   {lanes, trap}));
          for (int r = 0; r < PictureSize; ++r) {
            const TColourValue expected =
                r < test.Rows ? PixelColour(x, ys[r], test.Limit) : 0xDEADBEEF;
            ASSERT_EQ(column[r], expected) << test.Name << ": column " << c << ", row " << r << ", "
                                           << lanes << " lanes, trap " << trap;
          }
        }
      }
    }
  }
}

// A region where hardly any pixel settles at the largest limit: a worker would stay inside it
// for hours unless stopped.
constexpr TRegion Endless = BoundaryRich;

TEST_F(RenderEngineTest, StartAndCancelStopPicturesInProgress) {
  // Two different pictures, so that a column left over from the one before shows.
  const std::vector<TColourValue> first = OraclePicture(DefaultRegion, 300);
  const std::vector<TColourValue> second = OraclePicture(DefaultRegion, 200);

  TRenderEngine engine(2);
  engine.Start(Endless, INT32_MAX);
  engine.Start(DefaultRegion, 300);
  ExpectSamePicture(first, CopyPicture(engine), "Start over an endless picture");

  engine.Start(Endless, INT32_MAX);
  engine.Cancel();
  engine.Start(DefaultRegion, 200);
  EXPECT_TRUE(engine.WaitForColumn(PictureSize - 1, std::chrono::minutes(1)));
  EXPECT_TRUE(engine.ColumnReady(PictureSize - 1));
  ExpectSamePicture(second, CopyPicture(engine), "Start after a cancelled picture");

  // Cancelled part way: what the workers finished stays, the rest is computed on demand.
  engine.Start(DefaultRegion, 300);
  engine.Column(0);
  engine.Cancel();
  ExpectSamePicture(first, CopyPicture(engine), "columns read after Cancel");

  // The destructor stops and joins workers that are inside an endless picture.
  TRenderEngine leaving(3);
  leaving.Start(Endless, INT32_MAX);
}

TEST_F(RenderEngineTest, FreshEngineHasNoPicture) {
  TRenderEngine engine(1);
  EXPECT_FALSE(engine.ColumnReady(0));
  const TColourValue* column = engine.Column(0);
  for (int r = 0; r < PictureSize; ++r) EXPECT_EQ(column[r], 0u) << "row " << r;
}

// A count asked for is kept; 0 asks for one worker per hardware thread, or one where the library
// cannot tell how many there are.
TEST_F(RenderEngineTest, StartsTheWorkersAskedFor) {
  const unsigned hardware = std::thread::hardware_concurrency();
  EXPECT_EQ(TRenderEngine().Threads(), hardware > 0 ? hardware : 1u);
  for (const unsigned threads : {1u, 2u, 7u}) {
    EXPECT_EQ(TRenderEngine(threads).Threads(), threads);
  }
}

}  // namespace
