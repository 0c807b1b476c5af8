// The render engine at picture sizes other than the window's, writing into the caller's memory:
// every size gives PixelColour over the mapping for that size, and one engine moves between
// sizes and between its own memory and the caller's.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "core/render_engine.h"
#include "tests/support/picture_oracle.h"
#include "tests/support/test_names.h"

namespace {

constexpr TRegion BoundaryRich{-0.748, 0.095, 0.006};
constexpr TColourValue Untouched = 0xDEADBEEF;

struct TSizeCase {
  const char* Name;
  TRegion Region;
  std::int32_t Limit;
  std::int32_t Pixels;
  unsigned Threads;
};

class RenderSizesTest : public ::testing::TestWithParam<TSizeCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

class RenderEngineSizes : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

const TSizeCase SizeCases[] = {
    {"one_pixel", DefaultRegion, 200, 1, 2},
    {"two_pixels", DefaultRegion, 200, 2, 3},
    {"n17_more_threads_than_columns", BoundaryRich, 300, 17, 5},
    {"n257", DefaultRegion, 200, 257, 2},
    {"n400_caller_memory", BoundaryRich, 400, 400, 2},
    {"n1000", DefaultRegion, 200, 1000, 2},
    {"n1000_one_thread", BoundaryRich, 150, 1000, 1},
};

TEST_P(RenderSizesTest, PictureEqualsPixelColourOverTheSizedMapping) {
  const TSizeCase& c = GetParam();
  const std::vector<TColourValue> expected = OraclePicture(c.Region, c.Limit, c.Pixels);
  std::vector<TColourValue> out(expected.size(), Untouched);
  TRenderEngine engine(c.Threads);
  engine.Start(c.Region, c.Limit, c.Pixels, out.data());
  EXPECT_EQ(engine.Pixels(), c.Pixels);
  const std::vector<TColourValue> read = CopyPicture(engine);
  ExpectSamePicture(expected, read, "read through Column", c.Pixels);
  // The colours are the caller's memory itself, not a copy of it.
  ExpectSamePicture(expected, out, "caller's memory", c.Pixels);
  EXPECT_EQ(engine.Column(0), out.data());
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderSizesTest, ::testing::ValuesIn(SizeCases), CaseName());

TEST_F(RenderEngineSizes, WindowPictureUnchangedBetweenOtherSizes) {
  const std::vector<TColourValue> window = RenderPicture(DefaultRegion, 300, 2);
  const std::vector<TColourValue> large = OraclePicture(BoundaryRich, 200, 600);
  const std::vector<TColourValue> small = OraclePicture(DefaultRegion, 250, 7);
  TRenderEngine engine(2);
  std::vector<TColourValue> out(large.size(), Untouched);

  engine.Start(DefaultRegion, 300);
  ExpectSamePicture(window, CopyPicture(engine), "window first");
  engine.Start(BoundaryRich, 200, 600, out.data());
  ExpectSamePicture(large, CopyPicture(engine), "larger after the window's", 600);
  engine.Start(DefaultRegion, 250, 7, out.data());
  ExpectSamePicture(small, CopyPicture(engine), "smaller after a larger", 7);
  engine.Start(DefaultRegion, 300);
  EXPECT_EQ(engine.Pixels(), PictureSize);
  ExpectSamePicture(window, CopyPicture(engine), "window after other sizes");
  // The window's picture went to the engine's own memory, not to the caller's of before.
  EXPECT_NE(engine.Column(0), out.data());
}

// A large picture at the largest limit, cancelled: the workers leave it, and a column not
// finished is computed on the calling thread on demand, at the picture's own size.
TEST_F(RenderEngineSizes, CancelledLargePictureCompletesOnDemand) {
  constexpr std::int32_t Pixels = 1000;
  std::vector<TColourValue> out(std::size_t(Pixels) * Pixels, Untouched);
  TRenderEngine engine(2);
  engine.Start(BoundaryRich, INT32_MAX, Pixels, out.data());
  engine.Cancel();
  engine.Start(DefaultRegion, 100, Pixels, out.data());
  EXPECT_TRUE(engine.WaitForColumn(0, std::chrono::minutes(2)));
  engine.Cancel();
  ExpectSamePicture(OraclePicture(DefaultRegion, 100, Pixels), CopyPicture(engine),
                    "columns read after Cancel", Pixels);
}

}  // namespace
