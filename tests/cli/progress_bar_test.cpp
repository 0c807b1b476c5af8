// The progress bar on a terminal of the test's own, of a width it changes, on a clock it moves:
// how a line replaces the one before, also when the terminal has narrowed and rewrapped it; the
// width read at every redraw; the time taken and left counted without the time stopped.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

struct TRepaintCase {
  const char* Name;
  std::size_t OldLength;
  int Width;
  const char* Text;
};

const TRepaintCase RepaintCases[] = {
    {"first_line", 0, 80, "\r50% 0:12 left\x1b[K"},
    {"same_width", 79, 80, "\r50% 0:12 left\x1b[K"},
    {"wider", 79, 200, "\r50% 0:12 left\x1b[K"},
    {"narrowed_to_the_old_length", 40, 40, "\r50% 0:12 left\x1b[K"},
    // The old line of 79 now wraps over two rows of 40, three of 30, eight of 10.
    {"narrowed_to_two_rows", 79, 40, "\x1b[1A\r50% 0:12 left\x1b[J"},
    {"narrowed_past_the_old_length", 41, 40, "\x1b[1A\r50% 0:12 left\x1b[J"},
    {"narrowed_to_three_rows", 79, 30, "\x1b[2A\r50% 0:12 left\x1b[J"},
    {"narrowed_to_eight_rows", 79, 10, "\x1b[7A\r50% 0:12 left\x1b[J"},
    {"width_unknown", 79, 0, "\r50% 0:12 left\x1b[K"},
};

class RepaintTest : public ::testing::TestWithParam<TRepaintCase> {};

TEST_P(RepaintTest, ClearsEveryRowOfTheOldLine) {
  const TRepaintCase& c = GetParam();
  EXPECT_EQ(Repaint(c.OldLength, c.Width, "50% 0:12 left"), c.Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RepaintTest, ::testing::ValuesIn(RepaintCases), CaseName());

// A terminal and a clock that the test sets.
class ProgressBarTest : public ::testing::Test {
 protected:
  TProgressBar Bar(int Total) {
    return TProgressBar(TTerminal{[this] { return Width_; },
                                  [this](std::string_view Text) { Written_.emplace_back(Text); }},
                        TWorkClock({[this] { return Now_; }, [this] { return Continues_; }}),
                        "rows", Total);
  }

  int Width_ = 80;
  double Now_ = 0;
  std::uint64_t Continues_ = 0;
  std::vector<std::string> Written_;
};

// The width is read at every redraw: the line drawn after the terminal narrowed fits the new
// width, and it first clears the two rows that the old line now takes.
TEST_F(ProgressBarTest, FollowsTheTerminalsWidth) {
  TProgressBar bar = Bar(4000);
  Now_ = 4;
  bar.Update(1480, 16.0);
  ASSERT_EQ(Written_.size(), 1u);
  EXPECT_EQ(
      Written_[0],
      "\r[###########...................]   37%  1480/4000 rows  0:04 elapsed, 0:16 left\x1b[K");
  Width_ = 40;
  Now_ = 5;
  bar.Update(1850, 15.0);
  ASSERT_EQ(Written_.size(), 2u);
  EXPECT_EQ(Written_[1], "\x1b[1A\r 46%  0:05 elapsed, 0:15 left\x1b[J");
  Now_ = 20;
  bar.Finish(4000);
  EXPECT_EQ(Written_.back(), "\n");
  EXPECT_EQ(Written_[Written_.size() - 2], "\r100%  0:20 elapsed, 0:00 left\x1b[K");
}

// Lines drawn within a tenth of a second of the last are skipped.
TEST_F(ProgressBarTest, RedrawsAtMostTenTimesASecond) {
  TProgressBar bar = Bar(10);
  bar.Update(1, 9.0);
  Now_ = 0.05;
  bar.Update(2, 8.0);
  EXPECT_EQ(Written_.size(), 1u);
  Now_ = 0.1;
  bar.Update(3, 7.0);
  EXPECT_EQ(Written_.size(), 2u);
}

// Stopped by Ctrl+Z for 30 s between two updates: the time taken goes on from where it stood.
TEST_F(ProgressBarTest, TimeStoppedIsNoTimeTaken) {
  Width_ = 40;
  TProgressBar bar = Bar(100);
  Now_ = 10;
  bar.Update(25);
  EXPECT_EQ(Written_.back(), "\r 25%  0:10 elapsed, 0:30 left\x1b[K");
  Now_ = 40;
  Continues_ = 1;
  bar.Update(25);
  Now_ = 50;
  bar.Update(50);
  EXPECT_EQ(bar.WorkSeconds(), 20);
  EXPECT_EQ(Written_.back(), "\r 50%  0:20 elapsed, 0:20 left\x1b[K");
}

}  // namespace

namespace {
// A bar that moves on to another stage counts its units and total from then on; the line's own
// layout is ProgressLine's.
TEST_F(ProgressBarTest, CountsTheStageItIsIn) {
  TProgressBar bar = Bar(16);
  bar.Count("reference passes", 20000);
  bar.Update(5000, 3.0);
  EXPECT_NE(Written_.back().find(" 25%  5000/20000 reference passes  0:00 elapsed, 0:03 left"),
            std::string::npos);
  bar.Count("rows", 16);
  Now_ = 1;
  bar.Update(4, 3.0);
  EXPECT_NE(Written_.back().find(" 25%  4/16 rows  0:01 elapsed, 0:03 left"), std::string::npos)
      << Written_.back();
}
}  // namespace
