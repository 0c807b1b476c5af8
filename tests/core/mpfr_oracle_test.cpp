// Cross-checks EscapeCount against a second implementation of the same iteration over MPFR.
//
// MPFR at a precision of 64 bits with MPFR_RNDN rounds every operation once, to nearest with ties
// to even, onto a 64-bit significand: exactly what the x87 does at 64-bit precision control. The
// only difference between the two number formats is the exponent range, and it cannot matter
// here:
//  - Upwards, a pass only runs when the z it starts from has |z|^2 < 4, so with |c| <= 4 every
//    value a pass forms stays below (2 + 4)^2 + 4 = 40, nowhere near 2^16384.
//  - Downwards, the inputs are doubles, so zero or at least 2^-1074 in magnitude, and cx and cy
//    are added back on every pass. A value can only shrink through a cancellation, whose nonzero
//    result is no smaller than the quantum of its operands (2^-63 of their size), or through a
//    squaring; zi is zero for at most one pass in a row when cy is not. So every nonzero value
//    stays above about 2^-10000, far from the smallest normal x87 number 2^-16382: no subnormal,
//    and so no rounding different from MPFR's, can arise.
// To make the argument checked rather than assumed, MPFR's exponent range is narrowed to the
// normal range of the x87 format, and the test asserts that no result under- or overflowed it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"

namespace {

constexpr mpfr_prec_t ExtendedPrecision = 64;
// MPFR writes x = m * 2^e with 0.5 <= |m| < 1: the largest finite x87 number is below 2^16384 and
// its smallest normal number is 2^-16382.
constexpr mpfr_exp_t ExtendedEmax = 16384;
constexpr mpfr_exp_t ExtendedEminNormal = -16381;

// z <- z^2 + c from z = 0, one MPFR operation per rounding step of the iteration.
class MpfrEscape {
 public:
  MpfrEscape() { mpfr_inits2(ExtendedPrecision, cx_, cy_, zr_, zi_, a_, b_, t_, s_, nullptr); }
  ~MpfrEscape() { mpfr_clears(cx_, cy_, zr_, zi_, a_, b_, t_, s_, nullptr); }
  MpfrEscape(const MpfrEscape&) = delete;
  MpfrEscape& operator=(const MpfrEscape&) = delete;

  TEscape Run(double PointX, double PointY, std::int32_t IterLimit) {
    mpfr_set_d(cx_, PointX, MPFR_RNDN);  // exact: a double fits in 64 bits
    mpfr_set_d(cy_, PointY, MPFR_RNDN);
    mpfr_set_ui(zr_, 0, MPFR_RNDN);
    mpfr_set_ui(zi_, 0, MPFR_RNDN);
    std::int32_t count = 0;
    bool escaped = false;
    while (!escaped && count < IterLimit) {
      ++count;
      mpfr_mul(a_, zr_, zr_, MPFR_RNDN);    // a = zr * zr
      mpfr_mul(b_, zi_, zi_, MPFR_RNDN);    // b = zi * zi
      mpfr_mul_2ui(t_, zr_, 1, MPFR_RNDN);  // 2 zr, exact
      mpfr_mul(t_, t_, zi_, MPFR_RNDN);     // (2 zr) * zi
      mpfr_add(zi_, t_, cy_, MPFR_RNDN);    // zi = (2 zr) * zi + cy
      mpfr_sub(t_, a_, b_, MPFR_RNDN);      // a - b
      mpfr_add(zr_, t_, cx_, MPFR_RNDN);    // zr = (a - b) + cx
      mpfr_add(s_, a_, b_, MPFR_RNDN);      // a + b
      if (mpfr_cmp_ui(s_, 4) >= 0) escaped = true;
    }
    return {count, escaped};
  }

 private:
  mpfr_t cx_, cy_, zr_, zi_, a_, b_, t_, s_;
};

struct TPoint {
  double X, Y;
  std::int32_t Limit;
};

class MpfrOracle : public testing::Test {
 protected:
  void SetUp() override {
    SetFloatEnvironment();
    savedEmin_ = mpfr_get_emin();
    savedEmax_ = mpfr_get_emax();
    ASSERT_TRUE(mpfr_set_emax(ExtendedEmax) == 0 && mpfr_set_emin(ExtendedEminNormal) == 0);
    mpfr_clear_flags();
  }
  void TearDown() override {
    EXPECT_FALSE(mpfr_underflow_p()) << "a value left the x87 normal range";
    EXPECT_FALSE(mpfr_overflow_p()) << "a value left the x87 range";
    mpfr_set_emin(savedEmin_);
    mpfr_set_emax(savedEmax_);
  }

  void ExpectAgreement(const std::vector<TPoint>& points) {
    MpfrEscape oracle;
    int mismatches = 0;
    for (const TPoint& p : points) {
      const TEscape expected = oracle.Run(p.X, p.Y, p.Limit);
      const TEscape actual = EscapeCount(p.X, p.Y, p.Limit);
      if (actual.Count != expected.Count || actual.Escaped != expected.Escaped) {
        if (++mismatches <= 10) {
          ADD_FAILURE() << std::hexfloat << "c = (" << p.X << ", " << p.Y << ")"
                        << std::defaultfloat << " limit " << p.Limit << ": EscapeCount gives ("
                        << actual.Count << ", " << actual.Escaped << "), MPFR gives ("
                        << expected.Count << ", " << expected.Escaped << ")";
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << "of " << points.size() << " points";
  }

  mpfr_exp_t savedEmin_ = 0;
  mpfr_exp_t savedEmax_ = 0;
  std::mt19937_64 random_{20240917};

  double Uniform(double Low, double High) {
    return std::uniform_real_distribution<double>(Low, High)(random_);
  }
  std::int32_t Limit(std::int32_t Low, std::int32_t High) {
    return std::uniform_int_distribution<std::int32_t>(Low, High)(random_);
  }
};

// Guards the oracle itself: the counts that only double-extended arithmetic reaches.
TEST_F(MpfrOracle, ReproducesKnownCounts) {
  MpfrEscape oracle;
  const TEscape first = oracle.Run(-1.94, 4.163336342344337e-17, 1000);
  EXPECT_EQ(first.Count, 72);
  EXPECT_TRUE(first.Escaped);
  const TEscape second = oracle.Run(-0.5499999999999999, 0.55, 1000);
  EXPECT_EQ(second.Count, 455);
  EXPECT_TRUE(second.Escaped);
  const TEscape exactlyFour = oracle.Run(-2.0, 0.0, 1000);
  EXPECT_EQ(exactlyFour.Count, 2);
  EXPECT_TRUE(exactlyFour.Escaped);
}

TEST_F(MpfrOracle, RandomPointsInAndAroundDefaultRegion) {
  std::vector<TPoint> points;
  for (int i = 0; i < 1500; ++i) {
    points.push_back({Uniform(-3.0, 2.0), Uniform(-2.5, 2.5), Limit(200, 3000)});
  }
  ExpectAgreement(points);
}

// Points anywhere along the boundary whose orbits take long to escape, where the last bits of
// the arithmetic decide the count. They are picked by a rough iteration in double, which only
// chooses them and plays no part in the comparison.
TEST_F(MpfrOracle, SlowEscapesAlongTheBoundary) {
  const auto roughCount = [](double cx, double cy, int limit) {
    double zr = 0, zi = 0;
    int count = 0;
    while (count < limit && zr * zr + zi * zi < 4) {
      const double t = zr * zr - zi * zi + cx;
      zi = 2 * zr * zi + cy;
      zr = t;
      ++count;
    }
    return count;
  };
  std::vector<TPoint> points;
  while (points.size() < 1000) {
    const double x = Uniform(-2.5, 1.5);
    const double y = Uniform(-2.0, 2.0);
    const int count = roughCount(x, y, 3000);
    if (count >= 100 && count < 3000) points.push_back({x, y, Limit(count / 2, 3000)});
  }
  ExpectAgreement(points);
}

// The points a render of the default region actually colours, every eighth column and row.
TEST_F(MpfrOracle, PixelsOfDefaultRegion) {
  std::vector<TPoint> points;
  for (std::int32_t column = 3; column < PictureSize; column += 8) {
    for (std::int32_t row = 5; row < PictureSize; row += 8) {
      points.push_back({PlaneX(DefaultRegion, column), PlaneY(DefaultRegion, row), 1000});
    }
  }
  ExpectAgreement(points);
}

TEST_F(MpfrOracle, RealAxis) {
  std::vector<TPoint> points;
  for (int i = 0; i < 400; ++i) points.push_back({Uniform(-2.2, 0.4), 0.0, Limit(200, 2000)});
  ExpectAgreement(points);
}

// Slow escapes: the neck at -0.75 + 0.1i, the cusp at 0.25, and the circle |c| = 2 where the
// escape test of the second pass is decided by the last bits of x^2 + y^2.
TEST_F(MpfrOracle, NearTheBoundary) {
  std::vector<TPoint> points;
  for (int i = 0; i < 400; ++i) {
    points.push_back({Uniform(-0.77, -0.73), Uniform(0.08, 0.12), Limit(500, 2500)});
  }
  for (int i = 0; i < 400; ++i) {
    points.push_back({Uniform(0.24, 0.26), Uniform(-0.01, 0.01), Limit(500, 2500)});
  }
  for (int i = 0; i < 300; ++i) {
    const double angle = Uniform(0.0, 6.283185307179586);
    points.push_back({2 * std::cos(angle), 2 * std::sin(angle), Limit(2, 300)});
  }
  ExpectAgreement(points);
}

// The precision cases and the doubles a few ulps around them, and the points of modulus 2.
TEST_F(MpfrOracle, PrecisionCasesAndNeighbours) {
  const TPoint centres[] = {
      {-1.94, 4.163336342344337e-17, 0},
      {-0.5499999999999999, 0.55, 0},
      {-2.0, 0.0, 0},
      {2.0, 0.0, 0},
      {0.0, 2.0, 0},
      {1.4142135623730951, 1.4142135623730951, 0},
      {-0.75, 0.125, 0},
      {0.25, 0.0, 0},
  };
  std::vector<TPoint> points;
  for (const TPoint& centre : centres) {
    for (int dx = -3; dx <= 3; ++dx) {
      for (int dy = -3; dy <= 3; ++dy) {
        double x = centre.X;
        double y = centre.Y;
        for (int k = 0; k < std::abs(dx); ++k) x = std::nextafter(x, dx < 0 ? -4.0 : 4.0);
        for (int k = 0; k < std::abs(dy); ++k) y = std::nextafter(y, dy < 0 ? -4.0 : 4.0);
        points.push_back({x, y, 1000});
        points.push_back({x, y, 4000});
      }
    }
  }
  ExpectAgreement(points);
}

}  // namespace
