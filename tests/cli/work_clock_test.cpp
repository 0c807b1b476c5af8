// The work clock: a monotonic clock's seconds less the intervals the process lay stopped, told
// by a continue seen between two readings; and the count of real SIGCONTs it relies on.
#include "cli/work_clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "tests/support/test_names.h"

namespace {

struct TReading {
  double Now;
  std::uint64_t Continues;
  double Work;  // what the clock says
};

struct TClockCase {
  const char* Name;
  std::vector<TReading> Readings;  // the clock is made at Now 100, no continue yet
};

const TClockCase ClockCases[] = {
    {"running", {{101, 0, 1}, {105.5, 0, 5.5}}},
    // Ctrl+Z at about 102, fg at 112: the 10 s between the readings are left out.
    {"stopped_once", {{102, 0, 2}, {112, 1, 2}, {115, 1, 5}}},
    {"stopped_twice", {{102, 0, 2}, {112, 1, 2}, {113, 1, 3}, {143, 2, 3}, {144, 2, 4}}},
    // Two stops between the same two readings leave out that one interval once.
    {"two_stops_between_readings", {{101, 0, 1}, {161, 2, 1}, {162, 2, 2}}},
    {"stopped_before_the_first_reading", {{130, 1, 0}, {131, 1, 1}}},
};

class WorkClockTest : public ::testing::TestWithParam<TClockCase> {};

TEST_P(WorkClockTest, LeavesOutTheTimeStopped) {
  double now = 100;
  std::uint64_t continues = 0;
  TWorkClock clock({[&] { return now; }, [&] { return continues; }});
  for (const TReading& reading : GetParam().Readings) {
    now = reading.Now;
    continues = reading.Continues;
    EXPECT_DOUBLE_EQ(clock.Seconds(), reading.Work) << "at " << reading.Now;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkClockTest, ::testing::ValuesIn(ClockCases), CaseName());

// A real SIGCONT is counted, and the process goes on as before.
TEST(ContinuesSoFar, CountsEachSigcont) {
  const std::uint64_t before = ContinuesSoFar();
  ASSERT_EQ(raise(SIGCONT), 0);
  EXPECT_EQ(ContinuesSoFar(), before + 1);
  ASSERT_EQ(raise(SIGCONT), 0);
  EXPECT_EQ(ContinuesSoFar(), before + 2);
}

}  // namespace
