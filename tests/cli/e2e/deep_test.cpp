// Deep pictures through the built program: a view past the doubles' reach is drawn by the deep
// arithmetic and its neighbour above the wall as before, each pixel the core's; the view chunk
// keeps every digit; parts join to the whole; a film's deep frames are the renders of their
// listed lines; the window refuses such a picture; and a reference orbit that would not fit in
// memory is refused before any work.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/png_reader.h"
#include "core/deep/deep_picture.h"
#include "core/deep/deep_view.h"
#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "tests/cli/e2e/folder_files.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

// The seahorse valley's spiral at 24 x 16 pixels. Near x = 0.74 doubles lie 2^-53 (1.1e-16)
// apart: a side of 2e-15 steps by 8.3e-17 a pixel, below that, so the view is deep; 3e-15 steps by
// 1.25e-16, above it, so its doubles tell every pixel apart and it is drawn as before.
const std::string X = "-0.743643887037151";
const std::string Y = "0.131825904205330";
constexpr std::int32_t Width = 24;
constexpr std::int32_t Height = 16;

class DeepTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }

  TRunResult Run(const std::vector<std::string>& Arguments) const {
    return RunProgram(Program, Arguments, {Folder_.string(), false});
  }

  // Renders X Y Side at 24 x 16 and limit 300 into Name, with the words of More; true on success.
  bool Render(const std::string& Side, const std::string& Name,
              const std::vector<std::string>& More = {}) const {
    std::vector<std::string> words = {"--render", X,     Y,         Side,       "--size", "24x16",
                                      "--limit",  "300", "--quiet", "--output", Name};
    words.insert(words.end(), More.begin(), More.end());
    const TRunResult run = Run(words);
    EXPECT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
    return run.Exited && run.ExitCode == 0;
  }

  std::string Contents(const std::string& Name) const { return FileContents(Folder_ / Name); }

  // The PNG file's colours row by row, top row first.
  std::vector<TColourValue> Colours(const std::string& Name) const {
    TPngReader reader((Folder_ / Name).string());
    const std::vector<TColourValue> palette = reader.Palette();
    std::vector<TColourValue> colours;
    std::vector<std::uint8_t> row(reader.Width());
    for (std::uint32_t r = 0; r < reader.Height(); ++r) {
      reader.ReadRow(row.data());
      for (const std::uint8_t index : row) colours.push_back(palette.at(index));
    }
    return colours;
  }

  std::optional<std::string> ViewText(const std::string& Name) const {
    return TPngReader((Folder_ / Name).string()).Text(ViewKeyword);
  }

  const TScratchFolder Scratch_{"ostrilo-deep"};
  const fs::path Folder_ = Scratch_.Path();
};

// The core's deep picture, a column at a time: no band engine, no file.
std::vector<TColourValue> DeepPicture(const TDeepView& View) {
  const std::unique_ptr<TDeepPicture> picture = TDeepPicture::Prepare(View);
  std::vector<TColourValue> column(std::size_t(View.Height));
  std::vector<TColourValue> colours(std::size_t(View.Width) * std::size_t(View.Height));
  const std::atomic<bool> stop{false};
  for (std::int32_t c = 0; c < View.Width; ++c) {
    picture->Paint(c, 0, View.Height, column.data(), stop);
    for (std::int32_t r = 0; r < View.Height; ++r)
      colours[std::size_t(r) * std::size_t(View.Width) + std::size_t(c)] = column[std::size_t(r)];
  }
  return colours;
}

// Today's picture: PixelColour over the mapping, one pixel at a time.
std::vector<TColourValue> PlanePicture(const TRegion& Region, std::int32_t Limit) {
  std::vector<TColourValue> colours;
  for (std::int32_t r = 0; r < Height; ++r) {
    for (std::int32_t c = 0; c < Width; ++c)
      colours.push_back(
          PixelColour(PlaneX(Region, c, Width), PlaneY(Region, r, Width, Height), Limit));
  }
  return colours;
}

TEST_F(DeepTest, AMosaicViewIsDeepAndItsNeighbourAboveTheWallIsAsBefore) {
  ASSERT_TRUE(Render("2e-15", "deep.png"));
  ASSERT_TRUE(Render("3e-15", "above.png"));
  // 2e-15: log2(24 / 2e-15) = 53.4, so 54 + 32 bits, rounded up to 128.
  EXPECT_EQ(ViewText("deep.png"),
            "x=" + X + " y=" + Y + " side=2e-15 limit=300 size=24x16 precision=128");
  EXPECT_EQ(Colours("deep.png"), DeepPicture({X, Y, "2e-15", Width, Height, 300, 128}));
  // Above the wall: today's chunk, with the shortest decimals of the doubles, and today's pixels.
  EXPECT_EQ(ViewText("above.png"),
            "x=-0.743643887037151 y=0.13182590420533 side=3e-15 limit=300 size=24x16");
  EXPECT_EQ(Colours("above.png"),
            PlanePicture({-0.743643887037151, 0.131825904205330, 3e-15}, 300));
  // A precision makes that view deep too, at the precision asked for.
  ASSERT_TRUE(Render("3e-15", "asked.png", {"--precision", "192"}));
  EXPECT_EQ(ViewText("asked.png"),
            "x=" + X + " y=" + Y + " side=3e-15 limit=300 size=24x16 precision=192");
  EXPECT_EQ(Colours("asked.png"), DeepPicture({X, Y, "3e-15", Width, Height, 300, 192}));
}

// A SIDE too small for a double, and a number of 100,000 characters, are drawn and named with
// every digit.
TEST_F(DeepTest, TheChunkKeepsEveryDigit) {
  const std::string longX = "-0.75" + std::string(100000 - 6, '0') + "1";
  const TRunResult run = Run({"--render", longX, "0.1", "1e-1000", "--size", "4x3", "--limit", "50",
                              "--precision", "3392", "--output", "long.png"});
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
  EXPECT_EQ(ViewText("long.png"),
            "x=" + longX + " y=0.1 side=1e-1000 limit=50 size=4x3 precision=3392");
  EXPECT_EQ(Colours("long.png"), DeepPicture({longX, "0.1", "1e-1000", 4, 3, 50, 3392}));
}

TEST_F(DeepTest, PartsJoinToTheWhole) {
  ASSERT_TRUE(Render("2e-15", "whole.png"));
  std::vector<std::string> join = {"--join"};
  for (int k = 0; k < 3; ++k) {
    const std::string part = "part" + std::to_string(k) + ".png";
    ASSERT_TRUE(Render("2e-15", part, {"--part", std::to_string(k) + "/3"}));
    join.push_back(part);
  }
  join.insert(join.end(), {"--output", "joined.png", "--quiet"});
  const TRunResult joined = Run(join);
  ASSERT_TRUE(joined.Exited && joined.ExitCode == 0) << joined.Err;
  EXPECT_EQ(Contents("joined.png"), Contents("whole.png"));
  // A part at another precision is part of another render, though its doubles are the same.
  ASSERT_TRUE(Render("2e-15", "other1.png", {"--part", "1/3", "--precision", "192"}));
  const TRunResult refused =
      Run({"--join", "part0.png", "other1.png", "part2.png", "--output", "mixed.png"});
  EXPECT_TRUE(refused.Exited && refused.ExitCode == 2);
  EXPECT_EQ(refused.Err, "ostrilo: 'other1.png': part of another render than 'part0.png'\n");
  EXPECT_FALSE(fs::exists(Folder_ / "mixed.png"));
}

// Down to a side of 1e-17 in 20 frames at 24 x 16, frame k's side is 4 * (1e-17 / 4)^(k / 19):
// frame 16's pixels step by 2.5e-16, above the doubles' 1.1e-16 near x = 0.74, frame 17's by
// 3.0e-17, below it. Each frame's file is the render of its listed line.
TEST_F(DeepTest, AFilmsFramesBelowTheWallAreDeepAndListedExactly) {
  const std::vector<std::string> film = {"--film",   X,         Y,         "1e-17",
                                         "--frames", "20",      "--size",  "24x16",
                                         "--limit",  "200:400", "--range", "15-19"};
  std::vector<std::string> list = film;
  list.push_back("--list");
  const TRunResult listed = Run(list);
  ASSERT_TRUE(listed.Exited && listed.ExitCode == 0) << listed.Err;
  std::istringstream lines(listed.Out);
  std::string line;
  std::vector<std::vector<std::string>> frames;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string>& frame = frames.emplace_back();
    for (std::string word; words >> word;) frame.push_back(word);
  }
  ASSERT_EQ(frames.size(), 5u) << listed.Out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i][0]);
    const bool deep = i >= 2;
    // "K --render X Y SIDE --limit N" and, for a deep frame, "--precision P".
    ASSERT_EQ(frames[i].size(), deep ? 9u : 7u);
    EXPECT_EQ(frames[i][0], std::to_string(15 + i));
    if (deep) {
      EXPECT_EQ(frames[i][7], "--precision");
    }
  }
  // The last frame is the target's texts as given.
  EXPECT_EQ(std::vector<std::string>(frames[4].begin() + 2, frames[4].begin() + 5),
            (std::vector<std::string>{X, Y, "1e-17"}));

  std::vector<std::string> render = film;
  render.insert(render.end(), {"--quiet", "--output", "frame-%d.png"});
  const TRunResult rendered = Run(render);
  ASSERT_TRUE(rendered.Exited && rendered.ExitCode == 0) << rendered.Err;
  for (const std::vector<std::string>& frame : frames) {
    SCOPED_TRACE(frame[0]);
    std::vector<std::string> words(frame.begin() + 1, frame.end());
    words.insert(words.end(), {"--size", "24x16", "--quiet", "--output", "alone.png"});
    const TRunResult alone = Run(words);
    ASSERT_TRUE(alone.Exited && alone.ExitCode == 0) << alone.Err;
    EXPECT_EQ(Contents("frame-" + frame[0] + ".png"), Contents("alone.png"));
  }
}

// The window's doubles cannot show a deep picture: one line says so and how to render it.
TEST_F(DeepTest, TheWindowRefusesADeepPicture) {
  ASSERT_TRUE(Render("2e-15", "deep.png"));
  const TRunResult run = Run({"--view", "deep.png"});
  EXPECT_TRUE(run.Exited && run.ExitCode == 2);
  EXPECT_EQ(run.Err,
            "ostrilo: --view: 'deep.png' is deeper than the window can show (its pixels "
            "would run together into blocks); render it with ostrilo-cli --render " +
                X + " " + Y +
                " 2e-15 --limit 300 --size 24x16 --precision 128 --output PICTURE.png\n");
}

// Ctrl+C stops a deep picture while its reference orbit runs (a point inside the set, whose orbit
// never escapes, at a limit it would take minutes to reach): the program ends by the signal and
// leaves no file.
TEST_F(DeepTest, CtrlCStopsTheReferenceOrbit) {
  TProgramRun run(Program,
                  {"--render", "-0.1", "0", "1e-20", "--limit", "20000000", "--precision", "4096",
                   "--quiet", "--output", "stopped.png"},
                  {Folder_.string(), false});
  ASSERT_TRUE(WaitFor([&] { return !run.OpenFileIn(Folder_.string()).empty(); }))
      << "the file was never opened";
  run.SendSignal(SIGINT);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited);
  EXPECT_EQ(result.Signal, SIGINT);
  EXPECT_TRUE(FileNames(Folder_).empty());
}

// Whether this build runs under AddressSanitizer, whose shadow memory needs terabytes of address
// space and so cannot start under a small `ulimit -v`.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizerBuild = true;
#else
constexpr bool AddressSanitizerBuild = false;
#endif
#else
constexpr bool AddressSanitizerBuild = false;
#endif

// A reference orbit of a limit of 100,000,000 takes ReferenceBytes of it, over a GiB: in a
// process allowed 1 GiB of address space, more than the half it may have, so it is refused before
// any file is made.
TEST_F(DeepTest, AReferenceOrbitThatDoesNotFitIsRefused) {
  if (AddressSanitizerBuild)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than 1 GiB at start";
  const std::uint64_t bytes = ReferenceBytes(100000000);
  ASSERT_GT(bytes, std::uint64_t{1} << 30);
  const std::uint64_t mebibytes = (bytes + (1 << 20) - 1) / (1 << 20);
  const TRunResult run =
      RunProgram("/bin/sh",
                 {"-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", Program, "--render", X, Y,
                  "1e-20", "--limit", "100000000", "--output", "big.png"},
                 {Folder_.string(), false});
  EXPECT_TRUE(run.Exited && run.ExitCode == 1);
  EXPECT_EQ(run.Err,
            "ostrilo: not enough memory for a deep picture at a limit of 100000000: its reference "
            "orbit takes " +
                std::to_string(mebibytes) +
                " MiB, more than the 512 MiB (half of the memory this program may have)\n");
  EXPECT_TRUE(FileNames(Folder_).empty());
}
}  // namespace
