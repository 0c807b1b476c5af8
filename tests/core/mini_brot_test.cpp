// The mini-brot finder held to the definition: a nucleus is a root of z_P, no smaller period's
// z_n vanishes there, and known nuclei are found from views around them.
#include "core/find/mini_brot.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>

#include "core/deep/exact_decimal.h"

namespace {

double ValueOf(const std::string& Text) {
  mpq_t q;
  mpq_init(q);
  EXPECT_TRUE(ReadExactDecimal(Text, q)) << Text;
  const double value = mpq_get_d(q);
  mpq_clear(q);
  return value;
}

// The real root of c^3 + 2c^2 + c + 1 = 0, which is z_3(c) = c^4 + 2c^3 + c^2 + c divided by c:
// the period-3 nucleus on the real axis, by bisection on the cubic in 200-bit MPFR, to 60 digits.
std::string CubicRoot() {
  mpfr_t lo, hi, mid, f;
  mpfr_inits2(200, lo, hi, mid, f, nullptr);
  mpfr_set_d(lo, -2, MPFR_RNDN);
  mpfr_set_d(hi, -1.5, MPFR_RNDN);
  const auto cubic = [&](mpfr_t Out, const mpfr_t C) {
    mpfr_add_ui(Out, C, 2, MPFR_RNDN);  // c + 2
    mpfr_mul(Out, Out, C, MPFR_RNDN);   // c^2 + 2c
    mpfr_add_ui(Out, Out, 1, MPFR_RNDN);
    mpfr_mul(Out, Out, C, MPFR_RNDN);  // c^3 + 2c^2 + c
    mpfr_add_ui(Out, Out, 1, MPFR_RNDN);
  };
  for (int i = 0; i < 190; ++i) {
    mpfr_add(mid, lo, hi, MPFR_RNDN);
    mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
    cubic(f, mid);
    // The cubic is negative at -2 and positive at -1.5.
    if (mpfr_sgn(f) < 0) {
      mpfr_set(lo, mid, MPFR_RNDN);
    } else {
      mpfr_set(hi, mid, MPFR_RNDN);
    }
  }
  char text[100];
  mpfr_snprintf(text, sizeof text, "%.60Rf", mid);
  mpfr_clears(lo, hi, mid, f, nullptr);
  return text;
}

// The nucleus is a root of z_P at its printed digits, while every z_n before it stays far from 0.
void ExpectNucleusByDefinition(const TMiniBrot& Found) {
  const std::vector<double> orbit =
      OrbitLog2(Found.NucleusX, Found.NucleusY, Found.Period, Found.Precision + 64);
  ASSERT_EQ(orbit.size(), std::size_t(Found.Period));
  // The printed digits hold the nucleus to about 10^-6 of its size, so z_P is about that small.
  EXPECT_LT(orbit.back(), -12) << "period " << Found.Period;
  for (std::int64_t n = 1; n < Found.Period; ++n)
    ASSERT_GT(orbit[std::size_t(n - 1)], orbit.back() + 8) << "z_" << n << " of " << Found.Period;
}

TEST(MiniBrotTest, PeriodThreeNucleusFromViewsAroundIt) {
  const std::string root = CubicRoot();
  struct TCase {
    TFindView View;
  } cases[] = {
      {{"-1.76", "-0.005", "0.01"}},
      {{"-1.7549", "-0.0001", "0.0002"}},
      {{"-1.7548776663", "-1e-10", "2e-10"}},
  };
  for (const TCase& c : cases) {
    const TFindResult result = FindMiniBrot(c.View, 1000);
    const TMiniBrot* found = std::get_if<TMiniBrot>(&result);
    ASSERT_NE(found, nullptr) << c.View.X;
    EXPECT_EQ(found->Period, 3);
    // The printed digits agree with the cubic's root to the last place but one.
    const std::size_t places = found->NucleusX.size() - found->NucleusX.find('.') - 1;
    ASSERT_GE(places, 8u);
    EXPECT_EQ(found->NucleusX.substr(0, found->NucleusX.size() - 1),
              root.substr(0, found->NucleusX.size() - 1));
    EXPECT_LT(std::fabs(ValueOf(found->NucleusY)), 1e-8);
    ExpectNucleusByDefinition(*found);
  }
}

// Whether Corner + Side / 2 is Centre exactly.
bool CornerIsHalfASideBelow(const std::string& Corner, const std::string& Side,
                            const std::string& Centre) {
  mpq_t corner, side, centre;
  mpq_inits(corner, side, centre, nullptr);
  EXPECT_TRUE(ReadExactDecimal(Corner, corner) && ReadExactDecimal(Side, side) &&
              ReadExactDecimal(Centre, centre));
  mpq_div_2exp(side, side, 1);
  mpq_add(corner, corner, side);
  const bool equal = mpq_equal(corner, centre) != 0;
  mpq_clears(corner, side, centre, nullptr);
  return equal;
}

TEST(MiniBrotTest, FramedViewIsCentredOnTheNucleusAndFourSizesWide) {
  const TFindResult result =
      FindMiniBrot({"-0.74364388703716", "0.13182590420531", "1e-9"}, 100000);
  const TMiniBrot* found = std::get_if<TMiniBrot>(&result);
  ASSERT_NE(found, nullptr);
  // The period-998 mini-brot that this well-known view is zoomed toward.
  EXPECT_EQ(found->Period, 998);
  ExpectNucleusByDefinition(*found);
  const double size = ValueOf(found->Size);
  const double side = ValueOf(found->Framed.Side);
  EXPECT_NEAR(side / size, 4, 0.2);
  EXPECT_TRUE(CornerIsHalfASideBelow(found->Framed.X, found->Framed.Side, found->NucleusX));
  EXPECT_TRUE(CornerIsHalfASideBelow(found->Framed.Y, found->Framed.Side, found->NucleusY));
  EXPECT_EQ(found->FrameLimit,
            std::min<std::int64_t>(found->Period * FrameLimitPeriods, 2147483647));
}

TEST(MiniBrotTest, NestedMiniBrotsGoDeeper) {
  const std::vector<TFindResult> levels =
      FindNested({"-0.74364388703716", "0.13182590420531", "1e-9"}, 100000, 3);
  ASSERT_EQ(levels.size(), 3u);
  std::int64_t period = 0;
  double size = INFINITY;
  bool deep = false;
  for (const TFindResult& level : levels) {
    const TMiniBrot* found = std::get_if<TMiniBrot>(&level);
    if (!found) break;
    EXPECT_GT(found->Period, period);
    EXPECT_LT(found->SizeLog2, size);
    period = found->Period;
    size = found->SizeLog2;
    ExpectNucleusByDefinition(*found);
    deep = deep || found->SizeLog2 < -100;
  }
  EXPECT_TRUE(deep) << "deepest size 2^" << size << " at period " << period;
}

TEST(MiniBrotTest, ViewsWithoutANucleusFail) {
  struct TCase {
    TFindView View;
    std::int64_t Limit;
    TFindFault Fault;
  } cases[] = {
      // Outside the set: the corners escape at once.
      {{"10", "10", "1"}, 1000, TFindFault::Escaped},
      // Outside the set, where the corners' quadrilateral surrounds 0 at n = 5 before they
      // escape, and Newton's steps lead far away.
      {{"1", "1", "0.5"}, 1000, TFindFault::Outside},
      // Near the period-3 nucleus, with a limit below the period.
      {{"-1.76", "-0.005", "0.01"}, 2, TFindFault::NoPeriod},
      {{"-1", "0", "0"}, 1000, TFindFault::BadView},
      {{"-1", "x", "1"}, 1000, TFindFault::BadView},
  };
  for (const TCase& c : cases) {
    const TFindResult result = FindMiniBrot(c.View, c.Limit);
    const TFindFailure* failure = std::get_if<TFindFailure>(&result);
    ASSERT_NE(failure, nullptr) << c.View.X << " " << c.View.Y;
    EXPECT_EQ(failure->Fault, c.Fault) << c.View.X << " " << c.View.Y;
  }
}

}  // namespace
