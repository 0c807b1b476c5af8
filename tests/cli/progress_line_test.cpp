// The progress line's text: durations, the share, the count and the estimate of the time left,
// and how the line gives way on a narrow terminal, always ending in the time left.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/support/test_names.h"

namespace {

struct TDurationCase {
  const char* Name;
  double Seconds;
  const char* Text;
};

const TDurationCase DurationCases[] = {
    {"zero", 0, "0:00"},
    {"under_a_second", 0.999, "0:00"},
    {"seconds", 7.9, "0:07"},
    {"minute", 60, "1:00"},
    {"minutes", 754, "12:34"},
    {"just_under_an_hour", 3599.5, "59:59"},
    {"hour", 3600, "1:00:00"},
    {"hours", 3723, "1:02:03"},
    {"days", 100 * 3600 + 61, "100:01:01"},
    {"unknown", -1, "--:--"},
    {"infinite", std::numeric_limits<double>::infinity(), "--:--"},
    {"not_a_number", std::nan(""), "--:--"},
};

class DurationTest : public ::testing::TestWithParam<TDurationCase> {};

TEST_P(DurationTest, WholeSecondsAsMinutesOrHours) {
  EXPECT_EQ(DurationText(GetParam().Seconds), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, DurationTest, ::testing::ValuesIn(DurationCases), CaseName());

struct TLineCase {
  const char* Name;
  int Done;
  int Total;
  double Elapsed;
  int Width;
  const char* Line;
};

// At 80 columns the line fills 79: the bar takes what the text leaves.
const TLineCase LineCases[] = {
    {"start_time_left_unknown", 0, 4000, 0.2, 80,
     "[.............................]    0%  0/4000 columns  0:00 elapsed, --:-- left"},
    {"half", 2000, 4000, 12, 80,
     "[#############..............]   50%  2000/4000 columns  0:12 elapsed, 0:12 left"},
    {"quarter", 100, 400, 30, 80,
     "[#######......................]   25%  100/400 columns  0:30 elapsed, 1:30 left"},
    {"done", 400, 400, 75, 80,
     "[#############################]  100%  400/400 columns  1:15 elapsed, 0:00 left"},
    {"wide_terminal_bar_at_most_forty", 1, 4, 1, 200,
     "[##########..............................]   25%  1/4 columns  0:01 elapsed, 0:03 left"},
    {"past_total_counts_as_done", 9, 4, 1, 80,
     "[#################################]  100%  4/4 columns  0:01 elapsed, 0:00 left"},
    {"too_narrow_for_a_bar", 1, 4, 1, 50, " 25%  1/4 columns  0:01 elapsed, 0:03 left"},
    {"forty_columns_no_count", 1480, 4000, 4, 40, " 37%  0:04 elapsed, 0:06 left"},
    {"forty_columns_done", 4000, 4000, 75, 40, "100%  1:15 elapsed, 0:00 left"},
    {"too_narrow_for_the_time_taken", 1, 4, 1, 21, "25% 0:03 left"},
    {"short_form_just_fits", 1, 4, 1, 14, "25% 0:03 left"},
    {"only_the_time_left", 1, 4, 1, 13, "0:03 left"},
    {"only_the_time_left_just_fits", 1, 4, 1, 10, "0:03 left"},
    {"no_room_for_the_time_left", 1, 4, 1, 9, ""},
    {"no_room", 1, 4, 1, 1, ""},
};

class ProgressLineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(ProgressLineTest, FitsTheWidth) {
  const TLineCase& c = GetParam();
  const std::string line = ProgressLine("columns", {c.Done, c.Total, 0, c.Elapsed, {}}, c.Width);
  EXPECT_EQ(line, c.Line);
  EXPECT_LT(int(line.size()), std::max(c.Width, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLineTest, ::testing::ValuesIn(LineCases), CaseName());

// At every width the line fits, and it is whole: it ends in the time left, never in a word cut
// short, from the widest line down to none at all.
TEST(ProgressLine, EveryWidthEndsInTheTimeLeft) {
  for (int width = 1; width <= 120; ++width) {
    for (const double left : {-1.0, 12.0, 4000.0}) {
      const std::string line = ProgressLine("rows", {1480, 4000, 0, 4, left}, width);
      EXPECT_LT(int(line.size()), width) << line;
      if (line.empty()) continue;
      const std::string end = DurationText(left) + " left";
      ASSERT_GE(line.size(), end.size()) << line;
      EXPECT_EQ(line.substr(line.size() - end.size()), end) << "at " << width << ": " << line;
    }
  }
}

struct TPartCase {
  const char* Name;
  int Done;
  double Part;
  const char* Line;
};

// A film of 14 frames: the frame under way counts by its share done, so that the share and the
// bar grow between whole frames; the count stays whole.
const TPartCase PartCases[] = {
    {"first_frame_begun", 0, 0.0,
     "[.................................]    0%  0/14 frames  0:10 elapsed, 1:00 left"},
    {"half_of_the_first_frame", 0, 0.5,
     "[#................................]    3%  0/14 frames  0:10 elapsed, 1:00 left"},
    {"half_of_the_sixth_frame", 5, 0.5,
     "[############.....................]   39%  5/14 frames  0:10 elapsed, 1:00 left"},
    {"part_past_one_is_one", 5, 7.0,
     "[##############...................]   42%  5/14 frames  0:10 elapsed, 1:00 left"},
    {"no_part_once_all_done", 14, 0.5,
     "[################################]  100%  14/14 frames  0:10 elapsed, 1:00 left"},
};

class PartLineTest : public ::testing::TestWithParam<TPartCase> {};

TEST_P(PartLineTest, TheUnitUnderWayCountsByItsPart) {
  const TPartCase& c = GetParam();
  EXPECT_EQ(ProgressLine("frames", {c.Done, 14, c.Part, 10, 60.0}, 80), c.Line);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartLineTest, ::testing::ValuesIn(PartCases), CaseName());

struct TEstimateCase {
  const char* Name;
  int Done;
  double Elapsed;
  double Left;
  const char* Line;
};

// The caller's estimate of the time left stands in for the rate of the units done.
const TEstimateCase EstimateCases[] = {
    {"estimate_longer_than_the_rows_say", 100, 30, 600,
     "[#######........................]   25%  100/400 rows  0:30 elapsed, 10:00 left"},
    {"estimate_shorter", 300, 30, 2.5,
     "[########################........]   75%  300/400 rows  0:30 elapsed, 0:02 left"},
    {"estimate_unknown", 100, 30, -1,
     "[#######........................]   25%  100/400 rows  0:30 elapsed, --:-- left"},
};

class EstimateLineTest : public ::testing::TestWithParam<TEstimateCase> {};

TEST_P(EstimateLineTest, ShowsTheGivenTimeLeft) {
  const TEstimateCase& c = GetParam();
  const std::string line = ProgressLine("rows", {c.Done, 400, 0, c.Elapsed, c.Left}, 80);
  EXPECT_EQ(line, c.Line);
  EXPECT_EQ(line.size(), 79u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EstimateLineTest, ::testing::ValuesIn(EstimateCases), CaseName());

}  // namespace
