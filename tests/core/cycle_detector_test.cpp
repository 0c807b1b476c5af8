// Brent's cycle detection, shown orbits whose pre-period and period are known, every Interval
// passes as the column kernel shows them.
#include "core/cycle_detector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>

#include "core/extended.h"
#include "tests/support/test_names.h"

using TDetector = TCycleDetector<Extended>;

// An orbit of PrePeriod states seen once, then a cycle of Period states; Period 0 never repeats.
// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TOrbitCase {
  const char* Name;
  std::int32_t PrePeriod;
  std::int32_t Period;
  std::int32_t FirstLook;  // count of the first look, 1 to Interval; then every Interval passes
  std::int32_t Found;      // count of the look that reports the repeat; 0 for none up to Until
  std::int32_t Until;      // the last count looked at when Found is 0
};

namespace {

constexpr std::int32_t Interval = TDetector::Interval;

// The state after Count passes: negative real parts before the cycle, each seen once, and the
// place in the cycle after it.
Extended StateAt(std::int32_t Count, std::int32_t PrePeriod, std::int32_t Period) {
  if (Period == 0 || Count < PrePeriod) return -Extended(Count) - 1;
  return Extended((Count - PrePeriod) % Period);
}

// Looks at the orbit from FirstLook on, every Interval passes, up to Until; the count of the look
// that reports a repeat, or 0.
std::int32_t FirstRepeat(std::int32_t PrePeriod, std::int32_t Period, std::int32_t FirstLook,
                         std::int32_t Until) {
  TDetector detector;
  const Extended im = 0.5;
  detector.Start(StateAt(0, PrePeriod, Period), im);
  for (std::int32_t count = FirstLook; count <= Until; count += Interval) {
    if (detector.Repeats(StateAt(count, PrePeriod, Period), im, count)) return count;
    if (count > std::numeric_limits<std::int32_t>::max() - Interval) break;
  }
  return 0;
}

// Where the repeat shows is worked out by hand from the rule: the span starts at Interval and
// doubles at every save, and a state is compared before it may be saved.
const TOrbitCase OrbitCases[] = {
    // The start is a fixed point: the first look sees it again.
    {"fixed_point_first_look_at_16", 0, 1, 16, 16, 0},
    {"fixed_point_first_look_at_1", 0, 1, 1, 1, 0},
    // A period that divides the interval is found against the start.
    {"period_16_from_the_start", 0, 16, 16, 16, 0},
    // Saves at 16 and 48; lcm(16, 3) = 48 passes later the state at 48 comes back.
    {"period_3_from_the_start", 0, 3, 16, 96, 0},
    // Looks at 7, 23, 39, ...: saves at 23, 55 and 119, and 119 + lcm(16, 5) is a look.
    {"period_5_looked_at_from_7", 0, 5, 7, 199, 0},
    // The states saved at 0 and 16 come before the cycle; the one saved at 48 is in it.
    {"fixed_point_after_20", 20, 1, 16, 64, 0},
    // An orbit that never repeats is never reported, at any residue of the looks.
    {"no_cycle_looked_at_from_16", 0, 0, 16, 0, 1'000'000},
    {"no_cycle_looked_at_from_5", 0, 0, 5, 0, 1'000'000},
    // A cycle of period P is only reported lcm(16, P) after a save, so a period longer than any
    // span reached by the bound is not yet found.
    {"period_beyond_the_spans", 0, 100'000, 16, 0, 150'000},
    // Saves at 2^30 - 16 and, with the span held at 2^29, at 2^30 + 2^29 - 16; a span doubled
    // to 2^30 would put the next save at 2^31 - 16, past any count that can be reported.
    {"span_held_at_its_maximum", 1 << 30, 48, 16, (1 << 30) + (1 << 29) + 32, 0},
};

class CycleDetectorOrbit : public testing::TestWithParam<TOrbitCase> {};

TEST_P(CycleDetectorOrbit, ReportsTheRepeatAtTheExpectedLook) {
  const TOrbitCase& orbit = GetParam();
  const std::int32_t until = orbit.Found != 0 ? orbit.Found : orbit.Until;
  EXPECT_EQ(FirstRepeat(orbit.PrePeriod, orbit.Period, orbit.FirstLook, until), orbit.Found);
}

INSTANTIATE_TEST_SUITE_P(Orbits, CycleDetectorOrbit, testing::ValuesIn(OrbitCases), CaseName());

// Every small period after every short pre-period, at every residue of the looks: a repeat is
// reported only once the orbit has truly come round, and by the time Brent's method promises,
// 4 (pre-period + lcm(Interval, period)) + 64 passes.
TEST(CycleDetector, FindsEveryPeriodInTime) {
  const std::int32_t prePeriods[] = {0, 1, 15, 16, 17, 100, 1000};
  for (const std::int32_t prePeriod : prePeriods) {
    for (std::int32_t period = 1; period <= 200; ++period) {
      for (std::int32_t firstLook = 1; firstLook <= Interval; ++firstLook) {
        const std::int32_t promised = 4 * (prePeriod + std::lcm(Interval, period)) + 64;
        const std::int32_t found = FirstRepeat(prePeriod, period, firstLook, promised);
        ASSERT_NE(found, 0) << "pre-period " << prePeriod << ", period " << period
                            << ", first look " << firstLook;
        ASSERT_GE(found, prePeriod + period)
            << "pre-period " << prePeriod << ", period " << period << ", first look " << firstLook;
      }
    }
  }
}

// A repeat is equality of both parts as values: zeros of either sign are equal, a difference in
// the last bit of the 64-bit significand is not, and a NaN equals nothing.
TEST(CycleDetector, ComparesStatesAsValues) {
  struct TStatePair {
    const char* Name;
    Extended SavedR, SavedI;
    Extended SeenR, SeenI;
    bool Repeats;
  };
  const Extended one = 1;
  const Extended lastBit = one + Extended(0x1p-63);
  const Extended nan = Extended(std::numeric_limits<double>::quiet_NaN());
  const TStatePair pairs[] = {
      {"same state", 0.25, -0.5, 0.25, -0.5, true},
      {"real parts zeros of opposite sign", 0.0, 0.5, -0.0, 0.5, true},
      {"imaginary parts zeros of opposite sign", 0.5, -0.0, 0.5, 0.0, true},
      {"real parts a last bit apart", one, 0.5, lastBit, 0.5, false},
      {"imaginary parts a last bit apart", 0.5, lastBit, 0.5, one, false},
      {"real parts equal, imaginary parts not", 0.25, 0.5, 0.25, 0.75, false},
      {"imaginary parts equal, real parts not", 0.5, 0.25, 0.75, 0.25, false},
      {"NaN", nan, 0.5, nan, 0.5, false},
  };
  for (const TStatePair& pair : pairs) {
    TDetector detector;
    detector.Start(pair.SavedR, pair.SavedI);
    EXPECT_EQ(detector.Repeats(pair.SeenR, pair.SeenI, Interval), pair.Repeats) << pair.Name;
  }
}

// A state that comes back within NearGap of the saved one in both parts is reported as a near
// return, with the passes since the save and the larger of the two differences; one part just
// beyond the gap, or an exact repeat, is not.
TEST(CycleDetector, ReportsNearReturnsWithTheirLagAndGap) {
  struct TReturnCase {
    const char* Name;
    double Dr, Di;
    TLookResult Result;
    double Gap;
  };
  constexpr double gap = TDetector::NearGap;
  const TReturnCase cases[] = {
      {"both parts close", gap / 4, -gap / 2, TLookResult::Near, gap / 2},
      {"both parts at the gap", -gap, gap, TLookResult::Near, gap},
      {"real part beyond the gap", gap * 1.001, 0, TLookResult::None, 0},
      {"imaginary part beyond the gap", 0, -gap * 1.001, TLookResult::None, 0},
      {"exact repeat", 0, 0, TLookResult::Repeat, 0},
  };
  for (const TReturnCase& c : cases) {
    TDetector detector;
    const Extended r = 0.3;
    const Extended i = -0.6;
    detector.Start(r, i);
    // Looks at 16 and 32 on far-away states save the first, at 16, and double the span to 32.
    ASSERT_EQ(detector.Look(r + 1, i, Interval), TLookResult::None);
    ASSERT_EQ(detector.Look(r + 2, i, 2 * Interval), TLookResult::None);
    // The look at 64 compares with the state saved at 16.
    const TLookResult result =
        detector.Look(r + 1 + Extended(c.Dr), i + Extended(c.Di), 4 * Interval);
    EXPECT_EQ(result, c.Result) << c.Name;
    if (result != TLookResult::Near) continue;
    EXPECT_EQ(detector.LastReturn().Lag, 3 * Interval) << c.Name;
    EXPECT_EQ(detector.LastReturn().Gap, Extended(c.Gap)) << c.Name;
  }
}

}  // namespace
