// The proof that an orbit is trapped in a chain of disks around a cycle, tried where it is most
// likely to be wrong: just inside and just outside the edges of components, at parabolic points,
// and on orbits that escape only after a very long time. Every colour the kernel gives must be the
// straightforward loop's, and a proof must never be claimed for an orbit that escapes.
//
// The randomised comparison runs a bounded number of points here; the long run is
//   OSTRILO_RANDOM_POINTS=1000000 build/release/tests/cycle_trap_test --gtest_filter='*Random*'
// (OSTRILO_RANDOM_SEED picks another sequence of points).
#include "core/cycle_trap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/column_kernel.h"
#include "core/escape.h"
#include "core/escape_step.h"
#include "core/extended.h"
#include "core/float_env.h"
#include "tests/support/components.h"
#include "tests/support/shadow_targets.h"
#include "tests/support/test_names.h"

using components::TComplex;

// A component, by its period and a point near its centre.
struct TComponentCase {
  const char* Name;
  int Period;
  double Re;
  double Im;
};

// A point named for what makes it hard.
struct TPointCase {
  const char* Name;
  double Re;
  double Im;
};

namespace {

constexpr double Pi = 3.14159265358979323846;

// The limits every point is coloured at: a usual one, and one far beyond what any proof needs.
constexpr std::int32_t Limits[] = {5000, 1'000'000};

class CycleTrapTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

// The kernel's colour of one point, every proof allowed.
TColourValue KernelColour(double X, double Y, std::int32_t Limit) {
  TColourValue colour = 0xDEADBEEF;
  ColourColumn(X, &Y, 1, Limit, &colour);
  return colour;
}

void ExpectKernelAgrees(double X, double Y, const std::string& What) {
  for (const std::int32_t limit : Limits) {
    EXPECT_EQ(KernelColour(X, Y, limit), PixelColour(X, Y, limit))
        << What << " at (" << X << ", " << Y << "), limit " << limit;
  }
}

// Tries the proof at every 16th state of the orbit up to Passes with the chain ChainAt(zr, zi,
// count) gives for that state; the count of the first state proven, or 0.
template <class TChainAt>
std::int32_t FirstProven(double X, double Y, std::int32_t Passes, TChainAt ChainAt) {
  Extended zr = 0;
  Extended zi = 0;
  const Extended cr = X;
  const Extended ci = Y;
  const Extended bound = EscapeRadiusSquared;
  for (std::int32_t count = 1; count <= Passes; ++count) {
    if (EscapeStep(zr, zi, cr, ci, bound)) return 0;
    if (count % 16 != 0) continue;
    if (ChainTraps(X, Y, ChainAt(zr, zi, count), zr, zi, count) == TTrapVerdict::Proven)
      return count;
  }
  return 0;
}

// The same with a chain of the given period found from each state.
std::int32_t FirstProvenState(double X, double Y, int Period, std::int32_t Passes) {
  return FirstProven(X, Y, Passes, [&](const Extended& Zr, const Extended& Zi, std::int32_t Count) {
    return FindCycleChain(X, Y, Zr, Zi, Count, Period, 0);
  });
}

// The same with the one chain that NeighbourChain makes of Neighbour.
std::int32_t FirstProvenByNeighbour(double X, double Y, const TCycleChain& Neighbour,
                                    std::int32_t Passes) {
  const TCycleChain chain = NeighbourChain(X, Y, Neighbour);
  return FirstProven(X, Y, Passes,
                     [&](const Extended&, const Extended&, std::int32_t) { return chain; });
}

// The chain of the given period that the orbit of c settles near after Passes passes.
TCycleChain SettledChain(double X, double Y, int Period, std::int32_t Passes) {
  Extended zr = 0;
  Extended zi = 0;
  for (std::int32_t count = 1; count <= Passes; ++count)
    EscapeStep(zr, zi, Extended(X), Extended(Y), Extended(EscapeRadiusSquared));
  return FindCycleChain(X, Y, zr, zi, Passes, Period, 0);
}

// Where the proof holds, the straightforward loop must not escape at the largest limit.
void ExpectProofOnlyForBlack(double X, double Y, int Period, const std::string& What) {
  const std::int32_t proven = FirstProvenState(X, Y, Period, 20'000);
  if (proven == 0) return;
  EXPECT_EQ(PixelColour(X, Y, Limits[1]), 0u)
      << What << ": proven trapped after " << proven << " passes, yet it escapes";
}

// The same for a chain taken from a neighbouring point, as the kernel takes it from the pixel
// decided before.
void ExpectNeighbourProofOnlyForBlack(double X, double Y, const TCycleChain& Neighbour,
                                      const std::string& What) {
  const std::int32_t proven = FirstProvenByNeighbour(X, Y, Neighbour, 20'000);
  if (proven == 0) return;
  EXPECT_EQ(PixelColour(X, Y, Limits[1]), 0u)
      << What << ": proven trapped by a neighbour's chain after " << proven
      << " passes, yet it escapes";
}

const TComponentCase ComponentCases[] = {
    {"cardioid", 1, 0, 0},         {"bulb_2", 2, -1, 0},
    {"airplane_3", 3, -1.7549, 0}, {"rabbit_3", 3, -0.1226, 0.7449},
    {"bulb_4", 4, 0.2823, 0.5301}, {"bulb_5", 5, -0.5043, 0.5628},
};

// How far the multiplier's modulus lies from 1, inside (negative) and outside.
constexpr double EdgeOffsets[] = {-1e-3, -1e-6, -1e-9, 1e-3, 1e-6, 1e-9};
// Where on the edge, in turns: near the root, in between, near the period-doubling point.
constexpr double EdgeTurns[] = {0.01, 0.37, 0.49};

class ComponentEdge : public testing::TestWithParam<TComponentCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(ComponentEdge, KernelColoursEqualTheLoopsAndProofsHoldOnlyForBlack) {
  const TComponentCase& component = GetParam();
  const std::optional<TComplex> centre =
      components::Centre(component.Period, {component.Re, component.Im});
  ASSERT_TRUE(centre) << "no centre of period " << component.Period << " near the given point";
  int points = 0;
  for (const double offset : EdgeOffsets) {
    for (const double turns : EdgeTurns) {
      const TComplex multiplier = std::polar(1 + offset, 2 * Pi * turns);
      const std::optional<TComplex> c =
          components::PointWithMultiplier(component.Period, *centre, multiplier);
      if (!c) continue;
      ++points;
      const std::string what = std::string(component.Name) + ", |multiplier| = 1 + " +
                               std::to_string(offset) + ", " + std::to_string(turns) + " turns";
      ExpectKernelAgrees(c->real(), c->imag(), what);
      ExpectProofOnlyForBlack(c->real(), c->imag(), component.Period, what);
      // The chain of a point farther inside, on the same ray, as a neighbour's.
      const std::optional<TComplex> inside = components::PointWithMultiplier(
          component.Period, *centre, std::polar(0.9, 2 * Pi * turns));
      if (inside) {
        const TCycleChain neighbour =
            SettledChain(inside->real(), inside->imag(), component.Period, 5000);
        ExpectNeighbourProofOnlyForBlack(c->real(), c->imag(), neighbour, what);
      }
    }
  }
  // Newton's method may miss a point now and then, but not most of them.
  EXPECT_GE(points, 12) << "too few points found on the edge";
}

INSTANTIATE_TEST_SUITE_P(Cases, ComponentEdge, ::testing::ValuesIn(ComponentCases), CaseName());

const TPointCase HardPoints[] = {
    // Parabolic points, where an attracting cycle is about to lose its attraction.
    {"cusp_of_the_cardioid", 0.25, 0},
    {"root_of_bulb_2", -0.75, 0},
    {"root_of_the_airplane", -1.75, 0},
    {"root_of_the_rabbit", -0.125, 0.649519052838329},
    {"root_of_the_rabbit_mirrored", -0.125, -0.649519052838329},
    // Just outside them: the rounded orbits creep past the parabolic point and escape after about
    // 10^5 passes, lingering near a cycle all the while.
    {"past_the_cusp_escaping_late", 0.25 + 1e-9, 0},
    {"past_the_cusp_slightly_up", 0.25 + 1e-9, 1e-12},
    {"beside_root_2_escaping_late", -0.75, 3e-5},
    {"beside_the_airplane_root", -1.75, 1e-9},
    {"beside_the_rabbit_root", -0.125, 0.6495191},
    // Superattracting centres, where the chain passes through 0.
    {"centre_of_bulb_2", -1, 0},
    {"centre_of_the_airplane", -1.7548776662466927, 0},
};

class HardPoint : public testing::TestWithParam<TPointCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(HardPoint, KernelColourEqualsTheLoopsAndProofsHoldOnlyForBlack) {
  const TPointCase& point = GetParam();
  ExpectKernelAgrees(point.Re, point.Im, point.Name);
  for (const int period : {1, 2, 3})
    ExpectProofOnlyForBlack(point.Re, point.Im, period, point.Name);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardPoint, ::testing::ValuesIn(HardPoints), CaseName());

std::int64_t FromEnvironment(const char* Name, std::int64_t Default) {
  const char* text = std::getenv(Name);
  return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : Default;
}

// Points near the edges of components of periods 1 to 12, picked at random: a random component
// of each period, a multiplier whose modulus is 1 give or take 10^-1 to 10^-9, a random limit;
// each is coloured with the shadow on every instruction set.
TEST_F(CycleTrapTest, RandomPointsNearComponentEdgesGetTheLoopsColour) {
  const std::int64_t wanted = FromEnvironment("OSTRILO_RANDOM_POINTS", 5000);
  std::mt19937_64 random(static_cast<std::uint64_t>(FromEnvironment("OSTRILO_RANDOM_SEED", 1)));
  std::uniform_real_distribution<double> unit(0, 1);
  std::int64_t tested = 0;
  std::int64_t black = 0;
  std::int64_t differing = 0;
  std::optional<TComplex> centre;
  for (std::int64_t attempt = 0; tested < wanted && attempt < 20 * wanted; ++attempt) {
    const int period = 1 + static_cast<int>(attempt % 12);
    // A new component now and then; several points on each.
    if (attempt % 48 < 12 || !centre) {
      centre = components::Centre(period, {-2 + 2.5 * unit(random), -1.2 + 2.4 * unit(random)});
      if (!centre) continue;
    }
    const double offset = (unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, -1 - 8 * unit(random));
    const TComplex multiplier = std::polar(1 + offset, 2 * Pi * unit(random));
    const std::optional<TComplex> c = components::PointWithMultiplier(period, *centre, multiplier);
    if (!c) continue;
    const auto limit = static_cast<std::int32_t>(std::pow(10.0, 2 + 2.3 * unit(random)));
    const TColourValue expected = PixelColour(c->real(), c->imag(), limit);
    ++tested;
    black += expected == 0;
    // Every instruction set the shadow runs on here, each of them on every point.
    ForEachShadowTarget([&](const std::string& Target) {
      const TColourValue actual = KernelColour(c->real(), c->imag(), limit);
      if (expected != actual && differing++ < 10) {
        ADD_FAILURE() << "point (" << c->real() << ", " << c->imag() << "), period " << period
                      << ", limit " << limit << ", " << Target << ": kernel " << actual << ", loop "
                      << expected;
      }
    });
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(tested, wanted) << "too few points could be placed";
  // Both kinds of point are represented: most are black (inside, or in a bulb just outside, or
  // escaping only after the limit), and some escape.
  EXPECT_GT(black, tested / 2);
  EXPECT_GT(tested - black, tested / 50);
}

// The proof is actually used: deep in a component of period 3 it settles the orbit within a few
// hundred passes, and the states it settles on are the cycle's.
TEST_F(CycleTrapTest, ProvesTheInteriorOfAPeriod3ComponentEarly) {
  const std::optional<TComplex> centre = components::Centre(3, {-0.1226, 0.7449});
  ASSERT_TRUE(centre);
  for (const double modulus : {0.1, 0.5, 0.9}) {
    const std::optional<TComplex> c =
        components::PointWithMultiplier(3, *centre, std::polar(modulus, 1.0));
    ASSERT_TRUE(c);
    const std::int32_t proven = FirstProvenState(c->real(), c->imag(), 3, 5000);
    EXPECT_GT(proven, 0) << "|multiplier| " << modulus;
    EXPECT_LE(proven, 1000) << "|multiplier| " << modulus;
  }
}

// A neighbour's chain proves the points around it within the first looks, where the cycle detector
// would wait for a return: for every point a small step away in each direction, inside
// components of periods 1 to 5 whose cycles attract strongly or weakly. The points are black.
TEST_F(CycleTrapTest, ANeighboursChainProvesNearbyInteriorPointsEarly) {
  const std::complex<double> steps[] = {{1e-4, 0}, {0, -1e-4}, {-3e-6, 3e-6}};
  for (const TComponentCase& component : ComponentCases) {
    const std::optional<TComplex> centre =
        components::Centre(component.Period, {component.Re, component.Im});
    ASSERT_TRUE(centre) << component.Name;
    for (const double modulus : {0.2, 0.7}) {
      const std::optional<TComplex> c =
          components::PointWithMultiplier(component.Period, *centre, std::polar(modulus, 0.5));
      ASSERT_TRUE(c) << component.Name;
      const TCycleChain neighbour = SettledChain(c->real(), c->imag(), component.Period, 3000);
      for (const std::complex<double> step : steps) {
        const TComplex point = *c + step;
        const std::string what =
            std::string(component.Name) + ", |multiplier| " + std::to_string(modulus) + ", step (" +
            std::to_string(step.real()) + ", " + std::to_string(step.imag()) + ")";
        const std::int32_t proven =
            FirstProvenByNeighbour(point.real(), point.imag(), neighbour, 5000);
        EXPECT_GT(proven, 0) << what;
        EXPECT_LE(proven, 64) << what;
        EXPECT_EQ(PixelColour(point.real(), point.imag(), Limits[0]), 0u) << what;
      }
    }
  }
}

// Columns of pixels crossing the edges of components finely, so that the chain of one pixel is
// tried on the next, inside and outside: every colour is the straightforward loop's, at every
// interleave width.
TEST_F(CycleTrapTest, ColumnsAcrossComponentEdgesGetTheLoopsColours) {
  constexpr int Rows = 160;
  constexpr std::int32_t Limit = 5000;
  int columns = 0;
  for (const TComponentCase& component : ComponentCases) {
    const std::optional<TComplex> centre =
        components::Centre(component.Period, {component.Re, component.Im});
    ASSERT_TRUE(centre) << component.Name;
    for (const double turns : {0.13, 0.37}) {
      const std::optional<TComplex> edge = components::PointWithMultiplier(
          component.Period, *centre, std::polar(1.0, 2 * Pi * turns));
      if (!edge) continue;
      for (const double spacing : {1e-4, 1e-7}) {
        ++columns;
        std::vector<double> ys(Rows);
        for (int r = 0; r < Rows; ++r) ys[r] = edge->imag() + (r - Rows / 2) * spacing;
        std::vector<TColourValue> expected(Rows);
        for (int r = 0; r < Rows; ++r) expected[r] = PixelColour(edge->real(), ys[r], Limit);
        for (int lanes = 1; lanes <= MaxLanes; ++lanes) {
          std::vector<TColourValue> actual(Rows, 0xDEADBEEF);
          ASSERT_TRUE(
              ColourColumn(edge->real(), ys.data(), Rows, Limit, actual.data(), nullptr, {lanes}));
          for (int r = 0; r < Rows; ++r) {
            ASSERT_EQ(actual[r], expected[r])
                << component.Name << ", " << turns << " turns, spacing " << spacing << ", row " << r
                << ", " << lanes << " lanes";
          }
        }
      }
    }
  }
  EXPECT_GE(columns, 16) << "too few edge points found";
}

// A chain that stretches, or reaches the escape radius, is given up for good; one that merely
// starts too far from the cycle is not.
TEST_F(CycleTrapTest, TellsAChainThatCanNeverHoldFromOneNotYetClose) {
  // Outside the set, past the cardioid's cusp: the fixed point repels.
  const TCycleChain repelling = FindCycleChain(0.3, 0, Extended(0.5), Extended(0), 16, 1, 0);
  EXPECT_EQ(ChainTraps(0.3, 0, repelling, Extended(0.5), Extended(0), 16), TTrapVerdict::Never);
  // Inside the cardioid near its centre, the chain around the attracting fixed point: not yet for
  // a z far from it, proven for a z that the orbit brought close.
  const TCycleChain attracting = FindCycleChain(0.1, 0.1, Extended(0), Extended(0), 16, 1, 0);
  EXPECT_EQ(ChainTraps(0.1, 0.1, attracting, Extended(1.5), Extended(0), 32), TTrapVerdict::NotYet);
  Extended zr = 0;
  Extended zi = 0;
  for (int k = 0; k < 208; ++k)
    EscapeStep(zr, zi, Extended(0.1), Extended(0.1), Extended(EscapeRadiusSquared));
  EXPECT_EQ(ChainTraps(0.1, 0.1, attracting, zr, zi, 208), TTrapVerdict::Proven);
}

// The disk that must hold z is told by the passes z lies after the chain's first centre: a state
// said to come before it has no disk, and is never proven, even where the chain closes.
TEST_F(CycleTrapTest, AStateFromBeforeTheChainIsNeverProven) {
  const std::optional<TComplex> centre = components::Centre(3, {-0.1226, 0.7449});
  ASSERT_TRUE(centre);
  const std::optional<TComplex> c =
      components::PointWithMultiplier(3, *centre, std::polar(0.5, 1.0));
  ASSERT_TRUE(c);
  Extended zr = 0;
  Extended zi = 0;
  for (int k = 0; k < 2000; ++k)
    EscapeStep(zr, zi, Extended(c->real()), Extended(c->imag()), Extended(EscapeRadiusSquared));
  const TCycleChain chain = FindCycleChain(c->real(), c->imag(), zr, zi, 2000, 3, 0);
  EXPECT_EQ(ChainTraps(c->real(), c->imag(), chain, zr, zi, 2000), TTrapVerdict::Proven);
  for (const std::int32_t count : {1999, 1998, 0})
    EXPECT_EQ(ChainTraps(c->real(), c->imag(), chain, zr, zi, count), TTrapVerdict::Never) << count;
}

}  // namespace
