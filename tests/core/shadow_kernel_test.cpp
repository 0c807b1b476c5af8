// The double-precision shadow of the orbits, tried where its bound is most likely to be wrong:
// sums that land within a rounding of the escape radius, |z|^2 exactly 4, subnormal and
// underflowing states, orbits whose derivative grows past 10^15, and the proofs of trapped
// orbits run on a ball. The bound must hold pass by pass against the double-extended orbit, every
// colour must be the straightforward loop's on every instruction set, and a point the shadow
// cannot decide must be left to the exact kernel, not guessed.
#include "core/shadow_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/column_kernel.h"
#include "core/escape.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "core/shadow_bound.h"
#include "core/vector_targets.h"
#include "tests/support/components.h"
#include "tests/support/shadow_targets.h"
#include "tests/support/test_names.h"

// A point named for what makes it hard, and the limit it is coloured at.
struct TShadowCase {
  const char* Name;
  double Re;
  double Im;
  std::int32_t Limit;
};

namespace {

using Complex = std::complex<double>;

class ShadowTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

// What the shadow of one orbit, run pass by pass in scalar double as the vector kernel runs it,
// decided, and the passes it ran.
struct TShadowRun {
  enum { Fired, Undecided, AtLimit } End;
  std::int32_t Count;
};

// Runs the shadow of c beside the double-extended orbit and checks, at every pass, that the exact
// state lies within the bound of the shadow's and that every decision is the exact test's.
TShadowRun RunBeside(double Cr, double Ci, std::int32_t Limit, const std::string& What) {
  using namespace shadow_bound;
  const TShadowStep<double> step = ScalarStep();
  const double units = ColumnUnits(Cr, std::fabs(Ci));
  const TEscapeInput<Extended> cr = Cr;
  const TEscapeInput<Extended> ci = Ci;
  const TEscapeInput<Extended> bound = EscapeRadiusSquared;
  Extended wr = 0;
  Extended wi = 0;
  double vr = 0;
  double vi = 0;
  double e = 0;
  for (std::int32_t count = 1; count <= Limit; ++count) {
    const bool fires = EscapeStep(wr, wi, cr, ci, bound);
    const double a = vr * vr;
    const double b = vi * vi;
    vi = (vr + vr) * vi + Ci;
    vr = (a - b) + Cr;
    const double sum = a + b;
    e = step.Next(e, step.TwiceModulus(std::sqrt(sum)), units);
    if (!(sum < step.NoEscapeBelow(e))) {
      if (Fires(sum, e)) {
        EXPECT_TRUE(fires) << What << ": the shadow fired at pass " << count
                           << ", the exact test not";
        return {TShadowRun::Fired, count};
      }
      return {TShadowRun::Undecided, count};
    }
    EXPECT_FALSE(fires) << What << ": the exact test fired at pass " << count << ", the shadow not";
    const Extended dr = wr - Extended(vr);
    const Extended di = wi - Extended(vi);
    const double distance = std::sqrt(static_cast<double>(dr * dr + di * di));
    EXPECT_LE(distance, e * (1 + 0x1p-30)) << What << ": after pass " << count;
    if (testing::Test::HasFailure()) return {TShadowRun::Undecided, count};
  }
  return {TShadowRun::AtLimit, Limit};
}

// Points c whose orbit's state after Passes passes lies on |z| = 2, found by Newton's method on
// z_Passes(c) = 2 e^(i theta) from random starts: the test of the next pass compares a sum that
// is 4 but for the roundings. Only those whose double sum lands within 1e-14 of 4 are kept.
std::vector<Complex> OnTheEscapeCircle(int Passes, int Wanted, std::uint64_t Seed) {
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Complex> found;
  for (int attempt = 0; attempt < 200 * Wanted && int(found.size()) < Wanted; ++attempt) {
    const Complex target = std::polar(2.0, 6.283185307179586 * unit(random));
    Complex c = std::polar(0.5 + 1.5 * unit(random), 6.283185307179586 * unit(random));
    for (int step = 0; step < 60; ++step) {
      Complex z = 0;
      Complex dz = 0;
      for (int k = 0; k < Passes; ++k) {
        dz = 2.0 * z * dz + 1.0;
        z = z * z + c;
      }
      if (std::abs(dz) == 0) break;
      c -= (z - target) / dz;
      if (!(std::abs(c) < 4)) break;
    }
    double vr = 0;
    double vi = 0;
    bool escapedEarly = false;
    for (int k = 0; k < Passes && !escapedEarly; ++k) {
      const double a = vr * vr;
      const double b = vi * vi;
      escapedEarly = a + b >= 4;
      vi = (vr + vr) * vi + c.imag();
      vr = (a - b) + c.real();
    }
    if (!escapedEarly && std::fabs(vr * vr + vi * vi - 4) < 1e-14) found.push_back(c);
  }
  return found;
}

const TShadowCase HardPoints[] = {
    // |z|^2 is exactly 4 at the second pass and the exact test fires on equality.
    {"minus_two", -2, 0, 1000},
    {"two_i_below", 0, -2, 1000},
    // Zero and tiny points: the states underflow to subnormals and to zero.
    {"zero", 0, 0, 5000},
    {"tiny", 1e-300, -1e-300, 5000},
    {"subnormal", 4.9406564584124654e-324, 1e-310, 5000},
    {"squares_underflow", 1e-170, 1e-170, 5000},
    // Orbits whose derivative grows past 10^15: a Misiurewicz point (bounded, never settling) and
    // points just beside it and beside the cusp, which escape after many passes.
    {"misiurewicz_i", 0, 1, 5000},
    {"beside_i", 1e-12, 1, 20000},
    {"past_the_cusp", 0.25 + 1e-9, 0, 200000},
    {"tip_of_the_antenna", -2, 1e-15, 5000},
    // Slow cycles, where the proofs run on a ball that shrinks slowly.
    {"root_of_bulb_2", -0.75, 0, 5000},
    {"beside_root_2", -0.75, 3e-5, 5000},
};

class ShadowPoint : public testing::TestWithParam<TShadowCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

// The bound holds at every pass and the point's colour is the loop's on every target, alone and
// among neighbours a few units in the last place away.
TEST_P(ShadowPoint, BoundHoldsAndColoursAreTheLoopsOnEveryTarget) {
  const TShadowCase& point = GetParam();
  RunBeside(point.Re, point.Im, point.Limit, point.Name);
  std::vector<double> ys;
  double y = point.Im;
  for (int k = 0; k < 20; ++k) {
    ys.push_back(y);
    y = std::nextafter(y, k % 2 == 0 ? 1.0 : -1.0);
  }
  std::vector<TColourValue> expected;
  for (const double row : ys) expected.push_back(PixelColour(point.Re, row, point.Limit));
  ForEachShadowTarget([&](const std::string&) {
    std::vector<TColourValue> actual(ys.size(), 0xDEADBEEF);
    ASSERT_TRUE(ColourColumn(point.Re, ys.data(), int(ys.size()), point.Limit, actual.data()));
    for (std::size_t r = 0; r < ys.size(); ++r)
      EXPECT_EQ(actual[r], expected[r]) << point.Name << ", row " << r;
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowPoint, ::testing::ValuesIn(HardPoints), CaseName());

// Orbits whose double sum lands within 10^-14 of 4 at passes 2 to 12: the bound never lets the
// shadow decide such a pass the wrong way, most of those passes are left undecided, and the
// kernel colours every such point as the loop does on every target.
TEST_F(ShadowTest, SumsWithinARoundingOfTheEscapeRadius) {
  std::vector<Complex> points;
  for (int passes = 1; passes <= 11; ++passes) {
    const std::vector<Complex> found = OnTheEscapeCircle(passes, 12, 100 + passes);
    EXPECT_GE(found.size(), 4u) << "too few points whose state lies on |z| = 2 after " << passes;
    points.insert(points.end(), found.begin(), found.end());
  }
  int undecided = 0;
  for (const Complex& c : points) {
    const TShadowRun run = RunBeside(c.real(), c.imag(), 1000, "near the circle");
    undecided += run.End == TShadowRun::Undecided;
  }
  EXPECT_GT(undecided, int(points.size()) / 2);
  ForEachShadowTarget([&](const std::string&) {
    for (const Complex& c : points) {
      const double y = c.imag();
      TColourValue actual = 0xDEADBEEF;
      ASSERT_TRUE(ColourColumn(c.real(), &y, 1, 1000, &actual));
      EXPECT_EQ(actual, PixelColour(c.real(), y, 1000)) << c;
    }
  });
}

// What the shadow itself decides, row by row, on every target: a column through the boundary
// where most points escape, a column deep in the main cardioid where the proofs settle them on
// the ball, and c = -2 beside points that escape early. Every decided row has the loop's colour,
// and the undecided ones are marked so.
TEST_F(ShadowTest, DecidesMostRowsAndNeverGuesses) {
  struct TCase {
    const char* Name;
    double X;
    double Y0;
    double Step;
    std::int32_t Limit;
    double MostUndecided;  // share of the rows
  };
  const TCase cases[] = {
      {"seahorse valley", -0.7454, 0.113, 0.0006 / 400, 5000, 0.05},
      {"main cardioid", -0.2, -0.3, 0.6 / 400, 10000, 0.01},
      {"period 3 mini-brot", -1.7548776662466927, -0.01, 0.02 / 400, 5000, 0.05},
      {"through c = -2", -2, -1e-3, 5e-6, 1000, 0.05},
  };
  constexpr int Rows = 400;
  for (const TCase& test : cases) {
    std::vector<double> ys(Rows);
    for (int r = 0; r < Rows; ++r) ys[r] = test.Y0 + r * test.Step;
    std::vector<TColourValue> expected(Rows);
    for (int r = 0; r < Rows; ++r) expected[r] = PixelColour(test.X, ys[r], test.Limit);
    ForEachShadowTarget([&](const std::string& Target) {
      std::vector<TColourValue> out(Rows, 0xDEADBEEF);
      TProofColumn proofs{test.X, true, true};
      const TShadowOutcome outcome =
          ShadowColumn(ys.data(), Rows, test.Limit, out.data(), proofs, nullptr);
      ASSERT_FALSE(outcome.Stopped);
      int undecided = 0;
      for (int r = 0; r < Rows; ++r) {
        if (out[r] == UndecidedColour) {
          ++undecided;
          continue;
        }
        EXPECT_EQ(out[r], expected[r]) << test.Name << ", row " << r;
      }
      EXPECT_EQ(undecided, outcome.Undecided) << test.Name;
      EXPECT_LE(undecided, test.MostUndecided * Rows) << test.Name << " on " << Target;
    });
  }
}

// Inside components of periods 1 to 5 the shadow settles the points itself, on the ball around
// its states, rather than running them to the limit or handing them on.
TEST_F(ShadowTest, ProvesInteriorPointsOfEveryPeriodOnTheBall) {
  const Complex near[] = {{0, 0}, {-1, 0}, {-1.7549, 0}, {0.2823, 0.5301}, {-0.5043, 0.5628}};
  for (int period = 1; period <= 5; ++period) {
    const std::optional<Complex> centre = components::Centre(period, near[period - 1]);
    ASSERT_TRUE(centre) << period;
    const std::optional<Complex> c =
        components::PointWithMultiplier(period, *centre, std::polar(0.5, 1.0));
    ASSERT_TRUE(c) << period;
    std::vector<double> ys(64);
    for (int r = 0; r < 64; ++r) ys[r] = c->imag() + (r - 32) * 1e-6;
    ForEachShadowTarget([&](const std::string&) {
      std::vector<TColourValue> out(ys.size(), 0xDEADBEEF);
      TProofColumn proofs{c->real(), true, true};
      // A limit far beyond what the proofs need: a point run to it would take a second.
      const TShadowOutcome outcome =
          ShadowColumn(ys.data(), int(ys.size()), 100'000'000, out.data(), proofs, nullptr);
      EXPECT_EQ(outcome.Undecided, 0) << "period " << period;
      for (std::size_t r = 0; r < ys.size(); ++r) EXPECT_EQ(out[r], 0u) << "period " << period;
    });
  }
}

// The doubles one vector holds on each instruction set the shadow may be built for.
struct TTargetWidth {
  std::int64_t Target;
  int Width;
};
const TTargetWidth TargetWidths[] = {
    {HWY_AVX3, 8}, {HWY_AVX2, 4},   {HWY_SSE4, 2},   {HWY_SSSE3, 2},
    {HWY_NEON, 2}, {HWY_EMU128, 2}, {HWY_SCALAR, 1},
};

int ExpectedWidth(std::int64_t Target) {
  for (const TTargetWidth& known : TargetWidths)
    if (known.Target == Target) return known.Width;
  ADD_FAILURE() << "no width is known for " << ShadowTargetName(Target);
  return 0;
}

// The instruction sets are listed best first, the best is the one that runs, and a test can hold
// the shadow to any of them and give it back: every other test here relies on that. What runs is
// told by the width of its vectors, which the dispatch returns from the target's own code.
TEST(ShadowTargets, ListsTheBestFirstAndEachCanBeChosen) {
  const std::vector<std::int64_t> targets = ShadowTargets();
  ASSERT_FALSE(targets.empty());
  EXPECT_EQ(targets.front(), ShadowTarget());
  EXPECT_EQ(ShadowWidth(), ExpectedWidth(targets.front())) << ShadowTargetName(targets.front());
  for (const std::int64_t target : targets) {
    RestrictShadowTarget(target);
    EXPECT_EQ(ShadowWidth(), ExpectedWidth(target)) << ShadowTargetName(target);
  }
  RestrictShadowTarget(targets.back());
  const int narrowest = ShadowWidth();
  RestrictShadowTarget(0);
  EXPECT_EQ(ShadowTarget(), targets.front());
  EXPECT_EQ(ShadowWidth(), ExpectedWidth(targets.front())) << ShadowTargetName(targets.front());
  EXPECT_GE(ShadowWidth(), narrowest);
}

// Where the shadow leaves most of a column undecided, the gauge leaves it out of the next columns,
// for ever longer while it keeps failing, and tries it on every column again once it succeeds.
TEST(ShadowGauge, BacksOffWhileTheShadowFails) {
  TShadowGauge gauge;
  std::string tries;
  // F: a column where the shadow fails, S: one where it succeeds; each entry is tried (T) or
  // skipped (-).
  const std::string outcomes = "FFFFSSFS";
  const std::string expected = "T-T--T----T--------TTT-T";
  std::size_t next = 0;
  while (tries.size() < expected.size()) {
    if (!gauge.ShouldTry()) {
      tries += '-';
      continue;
    }
    tries += 'T';
    const bool fails = next < outcomes.size() && outcomes[next++] == 'F';
    gauge.Record(400, fails ? 399 : 10);
  }
  EXPECT_EQ(tries, expected);
}

}  // namespace
