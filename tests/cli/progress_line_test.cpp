// The progress line's text: durations, the share, the count and the estimate of the time left,
// and how the line gives way on a narrow terminal.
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
    {"text_cut_to_the_width", 1, 4, 1, 21, " 25%  1/4 columns  0"},
    {"no_room", 1, 4, 1, 1, ""},
};

class ProgressLineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(ProgressLineTest, FitsTheWidth) {
  const TLineCase& c = GetParam();
  const std::string line = ProgressLine("columns", c.Done, c.Total, c.Elapsed, c.Width);
  EXPECT_EQ(line, c.Line);
  EXPECT_LT(int(line.size()), std::max(c.Width, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressLineTest, ::testing::ValuesIn(LineCases), CaseName());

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
  const std::string line = ProgressLine("rows", c.Done, 400, c.Elapsed, 80, c.Left);
  EXPECT_EQ(line, c.Line);
  EXPECT_EQ(line.size(), 79u);
}

INSTANTIATE_TEST_SUITE_P(Cases, EstimateLineTest, ::testing::ValuesIn(EstimateCases), CaseName());

}  // namespace
