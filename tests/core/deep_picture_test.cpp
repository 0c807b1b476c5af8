// Deep pictures painted through TDeepPicture, pixel for pixel against the definition run plainly in
// MPFR (tests/support/deep_oracle.h): sides from 1e-20 to 1e-1000, mini-brots whose orbits come
// back near 0, a view whose middle pixel escapes at once, sums of squares a few units from 4, and
// at 64 bits today's pictures themselves.
#include "core/deep/deep_picture.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/band_engine.h"
#include "core/float_env.h"
#include "core/region.h"
#include "tests/support/deep_oracle.h"

namespace {

// ---- Exact decimal texts -------------------------------------------------------------------

// The exact decimal text of Q, whose denominator must have no prime factor but 2 and 5.
std::string DecimalText(const mpq_t Q) {
  mpz_t den, num, factor, scale;
  mpz_inits(den, num, factor, scale, nullptr);
  mpz_set(den, mpq_denref(Q));
  mpz_set(num, mpq_numref(Q));
  mpz_set_ui(factor, 2);
  const unsigned long twos = mpz_remove(den, den, factor);
  mpz_set_ui(factor, 5);
  const unsigned long fives = mpz_remove(den, den, factor);
  EXPECT_EQ(mpz_cmp_ui(den, 1), 0) << "not a terminating decimal";
  // num / (2^twos 5^fives) = num * 2^(n - twos) 5^(n - fives) / 10^n
  const unsigned long n = std::max(twos, fives);
  mpz_ui_pow_ui(scale, 2, n - twos);
  mpz_mul(num, num, scale);
  mpz_ui_pow_ui(scale, 5, n - fives);
  mpz_mul(num, num, scale);
  std::string digits(mpz_sizeinbase(num, 10) + 2, '\0');
  mpz_get_str(digits.data(), 10, num);
  digits.resize(std::strlen(digits.c_str()));
  mpz_clears(den, num, factor, scale, nullptr);
  return digits + "e-" + std::to_string(n);
}

// Rationals read from decimal texts by the oracle's reader, kept for sums and products.
class TQ {
 public:
  TQ() { mpq_init(Q); }
  explicit TQ(const std::string& Text) : TQ() { EXPECT_TRUE(OracleDecimal(Text, Q)) << Text; }
  TQ(const TQ& Other) : TQ() { mpq_set(Q, Other.Q); }
  TQ& operator=(const TQ&) = delete;
  ~TQ() { mpq_clear(Q); }
  TQ operator+(const TQ& B) const {
    TQ r;
    mpq_add(r.Q, Q, B.Q);
    return r;
  }
  TQ operator*(double Factor) const {  // Factor: a double, so exactly a dyadic rational
    TQ f, r;
    mpq_set_d(f.Q, Factor);
    mpq_mul(r.Q, Q, f.Q);
    return r;
  }
  std::string Text() const { return DecimalText(Q); }
  mpq_t Q;
};

// ---- Painting --------------------------------------------------------------------------------

// Paints every column of Picture in Runs row runs of uneven lengths, into a row-major picture.
std::vector<TColourValue> PaintInRuns(const TDeepPicture& Picture, std::int32_t Runs) {
  const TDeepView& v = Picture.View();
  std::vector<TColourValue> colours(std::size_t(v.Width) * std::size_t(v.Height), 0xDEADBEEF);
  std::vector<std::int32_t> starts{0};
  // Runs get lengths growing 1, 2, 3 ... parts of the column, so that no two are alike.
  const std::int32_t parts = Runs * (Runs + 1) / 2;
  for (std::int32_t i = 1, done = 0; i < Runs; ++i) {
    done += i;
    starts.push_back(std::max(starts.back() + 1, v.Height * done / parts));
  }
  starts.push_back(v.Height);
  std::atomic<bool> stop{false};
  std::vector<TColourValue> run(v.Height);
  for (std::int32_t c = 0; c < v.Width; ++c) {
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      const std::int32_t rows = starts[i + 1] - starts[i];
      if (rows <= 0) continue;
      EXPECT_TRUE(Picture.Paint(c, starts[i], rows, run.data(), stop));
      for (std::int32_t r = 0; r < rows; ++r)
        colours[std::size_t(starts[i] + r) * v.Width + c] = run[r];
    }
  }
  return colours;
}

std::unique_ptr<TDeepPicture> Prepared(const TDeepView& View) {
  std::unique_ptr<TDeepPicture> picture = TDeepPicture::Prepare(View);
  EXPECT_NE(picture, nullptr);
  return picture;
}

// The view's picture through the band engine on Threads workers, row-major.
std::vector<TColourValue> PaintThroughBands(std::shared_ptr<const TColumnPainter> Painter,
                                            const TRegion* Region, std::int32_t Limit,
                                            std::int32_t Width, std::int32_t Height,
                                            unsigned Threads) {
  TBandEngine engine(Threads);
  const std::vector<TBand> bands = SplitIntoBands(0, Height, Width, false);
  if (Painter)
    engine.Start(Painter, Width, Height, bands);
  else
    engine.Start(*Region, Limit, Width, Height, bands);
  std::vector<TColourValue> colours(std::size_t(Width) * std::size_t(Height));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_TRUE(engine.WaitForBand(i, std::chrono::minutes(10)));
    const TColourValue* band = engine.Band(i);
    for (std::int32_t c = 0; c < Width; ++c)
      for (std::int32_t r = 0; r < bands[i].Rows; ++r)
        colours[std::size_t(bands[i].FirstRow + r) * Width + c] =
            band[std::size_t(c) * bands[i].Rows + r];
    engine.ReleaseBand(i);
  }
  return colours;
}

// Expects two row-major pictures Width wide to agree; a failure counts the pixels that differ and
// names the first few.
void ExpectSameColours(const std::vector<TColourValue>& Expected,
                       const std::vector<TColourValue>& Actual, std::int32_t Width,
                       const std::string& What) {
  ASSERT_EQ(Expected.size(), Actual.size()) << What;
  int differing = 0;
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    if (Expected[i] == Actual[i]) continue;
    if (++differing <= 5)
      ADD_FAILURE() << What << ": pixel (" << i % Width << ", " << i / Width << ") is 0x"
                    << std::hex << Actual[i] << ", the definition gives 0x" << Expected[i];
  }
  EXPECT_EQ(differing, 0) << What << ": pixels differing of " << Expected.size();
}

std::size_t DistinctColours(const std::vector<TColourValue>& Colours) {
  return std::set<TColourValue>(Colours.begin(), Colours.end()).size();
}

// ---- Views ---------------------------------------------------------------------------------

// A mini-brot's nucleus, found by Newton's method on z_Period(c) = 0 in MPFR, with its size by
// the usual estimate 1 / |beta lambda^2|, lambda the product of 2 z_k over the cycle and beta the
// sum of the inverses of its partial products.
struct TNucleus {
  std::string Re, Im;  // exact decimal texts of the nucleus as found
  std::string Size;    // the estimated size, to two digits
};

// A complex number of MPFR parts, for the search alone.
struct TComplex {
  explicit TComplex(mpfr_prec_t Bits) { mpfr_inits2(Bits, Re, Im, nullptr); }
  ~TComplex() { mpfr_clears(Re, Im, nullptr); }
  TComplex(const TComplex&) = delete;
  TComplex& operator=(const TComplex&) = delete;
  mpfr_t Re, Im;
};

// Out = A * B (Out may be A or B).
void Multiply(TComplex& Out, const TComplex& A, const TComplex& B, mpfr_t T1, mpfr_t T2) {
  mpfr_mul(T1, A.Re, B.Re, MPFR_RNDN);
  mpfr_mul(T2, A.Im, B.Im, MPFR_RNDN);
  mpfr_sub(T1, T1, T2, MPFR_RNDN);
  mpfr_mul(T2, A.Re, B.Im, MPFR_RNDN);
  mpfr_fma(Out.Im, A.Im, B.Re, T2, MPFR_RNDN);
  mpfr_set(Out.Re, T1, MPFR_RNDN);
}

// Out = A / B (Out distinct from both).
void Divide(TComplex& Out, const TComplex& A, const TComplex& B, mpfr_t T1, mpfr_t T2) {
  mpfr_sqr(T1, B.Re, MPFR_RNDN);
  mpfr_fma(T1, B.Im, B.Im, T1, MPFR_RNDN);  // |B|^2
  mpfr_mul(T2, A.Re, B.Re, MPFR_RNDN);
  mpfr_fma(Out.Re, A.Im, B.Im, T2, MPFR_RNDN);
  mpfr_div(Out.Re, Out.Re, T1, MPFR_RNDN);
  mpfr_mul(T2, A.Re, B.Im, MPFR_RNDN);
  mpfr_fms(Out.Im, A.Im, B.Re, T2, MPFR_RNDN);
  mpfr_div(Out.Im, Out.Im, T1, MPFR_RNDN);
}

std::string ExactText(const mpfr_t V) {
  mpq_t q;
  mpq_init(q);
  mpfr_get_q(q, V);
  const std::string text = DecimalText(q);
  mpq_clear(q);
  return text;
}

// Newton's method from (SeedRe, SeedIm) at Bits bits. Expects it to settle, and the orbit to come
// near 0 at no pass before Period (so that the nucleus found is of that period).
TNucleus NucleusFrom(const mpfr_t SeedRe, const mpfr_t SeedIm, int Period, mpfr_prec_t Bits) {
  TComplex c(Bits), z(Bits), dz(Bits), step(Bits), lambda(Bits), beta(Bits), inverse(Bits);
  mpfr_t t1, t2;
  mpfr_inits2(Bits, t1, t2, nullptr);
  mpfr_set(c.Re, SeedRe, MPFR_RNDN);
  mpfr_set(c.Im, SeedIm, MPFR_RNDN);
  bool converged = false;
  for (int i = 0; i < 100 && !converged; ++i) {
    mpfr_set_zero(z.Re, 1), mpfr_set_zero(z.Im, 1);
    mpfr_set_zero(dz.Re, 1), mpfr_set_zero(dz.Im, 1);
    for (int k = 0; k < Period; ++k) {
      Multiply(dz, dz, z, t1, t2);  // dz <- 2 z dz + 1
      mpfr_mul_2ui(dz.Re, dz.Re, 1, MPFR_RNDN);
      mpfr_mul_2ui(dz.Im, dz.Im, 1, MPFR_RNDN);
      mpfr_add_ui(dz.Re, dz.Re, 1, MPFR_RNDN);
      Multiply(z, z, z, t1, t2);  // z <- z^2 + c
      mpfr_add(z.Re, z.Re, c.Re, MPFR_RNDN);
      mpfr_add(z.Im, z.Im, c.Im, MPFR_RNDN);
    }
    Divide(step, z, dz, t1, t2);
    mpfr_sub(c.Re, c.Re, step.Re, MPFR_RNDN);
    mpfr_sub(c.Im, c.Im, step.Im, MPFR_RNDN);
    const auto small = [&](const mpfr_t v) {
      return mpfr_zero_p(v) || mpfr_get_exp(v) < -mpfr_exp_t(Bits) + 16;
    };
    converged = small(step.Re) && small(step.Im);
  }
  EXPECT_TRUE(converged) << "Newton's method did not settle on a nucleus of period " << Period;
  mpfr_set_zero(z.Re, 1), mpfr_set_zero(z.Im, 1);
  mpfr_set_ui(lambda.Re, 1, MPFR_RNDN), mpfr_set_zero(lambda.Im, 1);
  mpfr_set_ui(beta.Re, 1, MPFR_RNDN), mpfr_set_zero(beta.Im, 1);
  for (int k = 1; k < Period; ++k) {
    Multiply(z, z, z, t1, t2);
    mpfr_add(z.Re, z.Re, c.Re, MPFR_RNDN);
    mpfr_add(z.Im, z.Im, c.Im, MPFR_RNDN);
    mpfr_hypot(t1, z.Re, z.Im, MPFR_RNDN);
    EXPECT_GT(mpfr_get_d(t1, MPFR_RNDN), 1e-20) << "pass " << k << " of period " << Period;
    Multiply(lambda, lambda, z, t1, t2);
    mpfr_mul_2ui(lambda.Re, lambda.Re, 1, MPFR_RNDN);
    mpfr_mul_2ui(lambda.Im, lambda.Im, 1, MPFR_RNDN);
    mpfr_set_ui(step.Re, 1, MPFR_RNDN), mpfr_set_zero(step.Im, 1);
    Divide(inverse, step, lambda, t1, t2);
    mpfr_add(beta.Re, beta.Re, inverse.Re, MPFR_RNDN);
    mpfr_add(beta.Im, beta.Im, inverse.Im, MPFR_RNDN);
  }
  // |beta lambda^2| = |beta| |lambda|^2
  mpfr_hypot(t1, lambda.Re, lambda.Im, MPFR_RNDN);
  mpfr_sqr(t1, t1, MPFR_RNDN);
  mpfr_hypot(t2, beta.Re, beta.Im, MPFR_RNDN);
  mpfr_mul(t1, t1, t2, MPFR_RNDN);
  mpfr_ui_div(t1, 1, t1, MPFR_RNDN);
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 2, t1, MPFR_RNDN);
  TNucleus nucleus{ExactText(c.Re), ExactText(c.Im),
                   std::string("0.") + digits + "e" + std::to_string(exponent)};
  mpfr_free_str(digits);
  mpfr_clears(t1, t2, nullptr);
  return nucleus;
}

// The mini-brot of period Period on the real axis nearest -2, from -2 + 4^(1 - Period): the orbit
// of such a c stays near the repelling fixed point 2 for Period - 2 passes, then falls back onto
// 0. Its sums of squares lie near 4 for most of the period.
TNucleus NucleusNearMinusTwo(int Period) {
  const mpfr_prec_t bits = mpfr_prec_t(4.5 * Period) + 256;
  mpfr_t re, im;
  mpfr_inits2(bits, re, im, nullptr);
  mpfr_set_ui(re, 1, MPFR_RNDN);
  mpfr_mul_2si(re, re, -2 * (Period - 1), MPFR_RNDN);
  mpfr_sub_ui(re, re, 2, MPFR_RNDN);
  mpfr_set_zero(im, 1);
  TNucleus n = NucleusFrom(re, im, Period, bits);
  mpfr_clears(re, im, nullptr);
  return n;
}

// A mini-brot of period Period near i, from i + 2.3784^-Period e^(0.1 i): i's orbit falls onto
// the cycle -1 + i, -i, which multiplies distances by |4 (-1 + i)(-i)|^(1/2) = 2.3784 a pass, so
// mini-brots of period P lie about 2.3784^-P from i, and measure about the square of that.
TNucleus NucleusNearI(int Period) {
  const mpfr_prec_t bits = mpfr_prec_t(4 * Period) + 256;
  mpfr_t re, im, r;
  mpfr_inits2(bits, re, im, r, nullptr);
  mpfr_set_d(r, 2.3784, MPFR_RNDN);
  mpfr_pow_si(r, r, -Period, MPFR_RNDN);
  mpfr_set_d(re, std::cos(0.1), MPFR_RNDN);
  mpfr_mul(re, re, r, MPFR_RNDN);
  mpfr_set_d(im, std::sin(0.1), MPFR_RNDN);
  mpfr_mul(im, im, r, MPFR_RNDN);
  mpfr_add_ui(im, im, 1, MPFR_RNDN);
  TNucleus n = NucleusFrom(re, im, Period, bits);
  mpfr_clears(re, im, r, nullptr);
  return n;
}

// Size times Factor, to two digits.
std::string Times(const std::string& Size, int Factor) {
  mpfr_t v;
  mpfr_init2(v, 64);
  mpfr_set_str(v, Size.c_str(), 10, MPFR_RNDN);
  mpfr_mul_ui(v, v, Factor, MPFR_RNDN);
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 2, v, MPFR_RNDN);
  const std::string text = std::string("0.") + digits + "e" + std::to_string(exponent);
  mpfr_free_str(digits);
  mpfr_clear(v);
  return text;
}

// A view Width by Height with side Side whose pixel (Width / 2 + Dx, Height / 2 + Dy) lies on
// Centre (so pixel offsets of 0 put the middle pixel on it exactly).
TDeepView ViewAround(const std::string& Centre, const std::string& CentreY, const std::string& Side,
                     std::int32_t Width, std::int32_t Height, std::int32_t Limit, double Dx = 0,
                     double Dy = 0) {
  const TQ side(Side);
  const TQ pixel = side * (1.0 / Width);  // Width: a power of two in every view here
  TDeepView view;
  view.X = (TQ(Centre) + pixel * -(Width / 2 + Dx)).Text();
  // Row r lies at Y + (Height - r) * pixel: Height / 2 + Dy rows below the top is the centre.
  view.Y = (TQ(CentreY) + pixel * -(Height - (Height / 2 + Dy))).Text();
  view.Side = Side;
  view.Width = Width;
  view.Height = Height;
  view.Limit = Limit;
  const std::optional<std::int64_t> p = DefaultPrecision(view.X, view.Y, view.Side, Width, Height);
  EXPECT_TRUE(p.has_value());
  view.Precision = static_cast<std::int32_t>(p.value_or(MinPrecision));
  return view;
}

// The mini-brot of period Period near -2, seen on a side of Side: one whose orbits stay near 2,
// with sums of squares near 4, for most of each period.
TDeepView AntennaMiniBrot(int Period, const std::string& Side, std::int32_t Width,
                          std::int32_t Height, std::int32_t Limit, double Dx = 0, double Dy = 0) {
  const TNucleus n = NucleusNearMinusTwo(Period);
  return ViewAround(n.Re, n.Im, Side, Width, Height, Limit, Dx, Dy);
}
// The mini-brot of period Period near i, seen on a side of Side: its orbits come back near 0 at
// every period, where a perturbation engine rebases.
TDeepView MiniBrotNearI(int Period, const std::string& Side, std::int32_t Width,
                        std::int32_t Height, std::int32_t Limit, double Dx = 0, double Dy = 0) {
  const TNucleus n = NucleusNearI(Period);
  return ViewAround(n.Re, n.Im, Side, Width, Height, Limit, Dx, Dy);
}

// The tip of the set's antenna, -2, where the middle pixel sits: the pixels left of it escape at
// the second pass (|c| >= 2), those on the real axis right of it never escape, and the rest escape
// once their distance from the axis has been multiplied by 4 at each pass up to about 2.
TDeepView TipView(const std::string& Side, std::int32_t Limit, double Dx = 0, double Dy = 0) {
  return ViewAround("-2", "0", Side, 16, 12, Limit, Dx, Dy);
}

// ---- Whole pictures at every depth -------------------------------------------------------

struct TDepthCase {
  const char* Name;
  TDeepView (*View)();
  std::int32_t Runs;       // row runs each column is painted in
  std::size_t MinColours;  // the oracle's picture must be at least this varied
};

void PrintTo(const TDepthCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

// Sides 1e-20 to 1e-1000; at each, views that a perturbation engine can decide (filaments and
// mini-brots near i, the seahorse valley) and views that it must leave to MPFR (the antenna).
// Each mini-brot's side is 12 to 60 of its estimated sizes, and its limit 8 to 12 periods.
const TDepthCase DepthCases[] = {
    {"seahorse_1e20",
     [] {
       TDeepView v;
       v.X = "-0.743643887037158704752191506114774";
       v.Y = "0.131825904205311970493132056385139";
       v.Side = "1e-20";
       v.Width = 16, v.Height = 12, v.Limit = 20000;
       v.Precision = static_cast<std::int32_t>(*DefaultPrecision(v.X, v.Y, v.Side, 16, 12));
       return v;
     },
     1, 40},
    // Filaments ending at the point i, whose orbit falls onto a repelling 2-cycle.
    {"filament_1e20", [] { return ViewAround("0", "1", "1e-20", 16, 12, 1000, 0.3, 0.2); }, 2, 8},
    {"tip_1e50", [] { return TipView("1e-50", 1000); }, 2, 4},
    {"filament_1e50", [] { return ViewAround("0", "1", "1e-50", 16, 12, 2000, 0.3, 0.2); }, 3, 8},
    {"minibrot_1e50", [] { return MiniBrotNearI(70, "1e-50", 16, 12, 70 * 12, 0, 0.37); }, 1, 10},
    {"antenna_minibrot_1e50", [] { return AntennaMiniBrot(44, "1e-50", 16, 12, 44 * 8, 0, 0.37); },
     3, 10},
    {"minibrot_1e100", [] { return MiniBrotNearI(136, "1e-100", 16, 12, 136 * 12, 0.25, 0); }, 1,
     10},
    {"tip_1e300", [] { return TipView("1e-300", 2000, 0.5, 0.37); }, 5, 4},
    {"minibrot_1e300", [] { return MiniBrotNearI(402, "1e-300", 16, 12, 402 * 12); }, 2, 10},
    {"antenna_minibrot_1e300", [] { return AntennaMiniBrot(252, "1e-300", 16, 12, 252 * 12); }, 2,
     10},
    {"tip_1e1000", [] { return TipView("1e-1000", 2500, 0, 0.5); }, 3, 4},
    {"filament_1e1000", [] { return ViewAround("0", "1", "1e-1000", 8, 6, 4000, 0.3, 0.2); }, 2, 6},
    {"minibrot_1e1000", [] { return MiniBrotNearI(1332, "1e-1000", 8, 6, 1332 * 12, 0, 0.37); }, 1,
     6},
};

class DeepDepths : public testing::TestWithParam<TDepthCase> {};

TEST_P(DeepDepths, PictureEqualsTheDefinition) {
  const TDeepView view = GetParam().View();
  ASSERT_FALSE(HasFailure());
  const std::vector<TColourValue> expected = DeepOraclePicture(view);
  ASSERT_GE(DistinctColours(expected), GetParam().MinColours)
      << "the view no longer shows escapes at varied counts";
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(
      expected, PaintInRuns(*picture, GetParam().Runs), view.Width,
      std::string(GetParam().Name) + " at " + std::to_string(view.Precision) + " bits");
  const TDeepCounts counts = picture->Counts();
  EXPECT_EQ(counts.Pixels, std::uint64_t(view.Width) * std::uint64_t(view.Height));
  EXPECT_LE(counts.Rebased + counts.Wide + counts.Mpfr, counts.Pixels);
  EXPECT_GE(counts.References, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepDepths, testing::ValuesIn(DepthCases),
                         [](const testing::TestParamInfo<TDepthCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// ---- Mini-brots and early escapes ----------------------------------------------------------

// Centred on the nucleus of a mini-brot of period 503 near i: the middle pixel's orbit, which a
// perturbation engine would take for its reference, comes back to within the pixel's distance of
// 0 at pass 503 and again at every multiple of it, while the pixels around escape after several
// periods or not at all.
TEST(DeepPicture, ViewCentredOnANucleusOfPeriodAbove500) {
  const TNucleus n = NucleusNearI(503);
  ASSERT_FALSE(HasFailure());
  // Sixteen estimated sizes across: the mini-brot spans a few pixels in the middle.
  const TDeepView view = ViewAround(n.Re, n.Im, Times(n.Size, 16), 16, 12, 503 * 12);
  ASSERT_GE(view.Precision, 1024) << "the mini-brot should lie far past the doubles' reach";
  TDeepOracle oracle(view);
  // The middle pixel is the nucleus rounded to p bits: its orbit stays on the cycle through 0.
  EXPECT_FALSE(oracle.PixelEscape(8, 6).Escaped);
  const std::vector<TColourValue> expected = oracle.Picture();
  ASSERT_GE(DistinctColours(expected), 10u);
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(expected, PaintInRuns(*picture, 2), view.Width, "period 503");
}

// The middle pixel is c = -2 exactly, which escapes at the second pass (|c|^2 = 4), while its
// neighbour on the right, -2 + 1e-100 / 16, never escapes and the pixels off the axis escape
// only after some 160 passes: a reference orbit taken at the middle ends long before theirs.
TEST(DeepPicture, MiddlePixelEscapingAtOnceBesideNeighboursThatDoNot) {
  const TDeepView view = TipView("1e-100", 1000);
  TDeepOracle oracle(view);
  const TEscape middle = oracle.PixelEscape(8, 6);
  EXPECT_TRUE(middle.Escaped);
  EXPECT_EQ(middle.Count, 2);
  EXPECT_FALSE(oracle.PixelEscape(9, 6).Escaped);
  EXPECT_GT(oracle.PixelEscape(9, 5).Count, 100);
  EXPECT_GT(oracle.PixelEscape(9, 7).Count, 100);
  const std::vector<TColourValue> expected = oracle.Picture();
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(expected, PaintInRuns(*picture, 1), view.Width, "tip at 1e-100");
}

// Perturbation's case of the same: on a mini-brot of period 70 near i, four sizes across, the
// view is moved by whole pixels (which keeps every pixel's point) until its middle pixel is the
// first to escape of those with three or more neighbours inside the mini-brot, which never do. A
// reference taken there ends long before the pixels around it.
TEST(DeepPicture, MiddlePixelEscapingAmongBlackNeighboursOfAMiniBrot) {
  const TNucleus n = NucleusNearI(70);
  const std::string side = Times(n.Size, 4);
  const std::int32_t limit = 70 * 20;
  const TDeepView probe = ViewAround(n.Re, n.Im, side, 16, 12, limit);
  TDeepOracle probeOracle(probe);
  std::vector<TEscape> escapes;
  for (std::int32_t r = 0; r < 12; ++r)
    for (std::int32_t c = 0; c < 16; ++c) escapes.push_back(probeOracle.PixelEscape(c, r));
  // Of the escaping pixels with at least three black neighbours, the one that escapes first.
  int bestColumn = -1, bestRow = -1, bestBlack = 0;
  for (std::int32_t r = 1; r < 11; ++r)
    for (std::int32_t c = 1; c < 15; ++c) {
      const TEscape& e = escapes[r * 16 + c];
      if (!e.Escaped) continue;
      int black = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) black += !escapes[(r + dr) * 16 + c + dc].Escaped;
      if (black >= 3 && (bestColumn < 0 || e.Count < escapes[bestRow * 16 + bestColumn].Count))
        bestColumn = c, bestRow = r, bestBlack = black;
    }
  ASSERT_GE(bestBlack, 3) << "no escaping pixel beside the mini-brot's interior";
  const TDeepView view = ViewAround(n.Re, n.Im, side, 16, 12, limit, 8 - bestColumn, 6 - bestRow);
  TDeepOracle oracle(view);
  const TEscape middle = oracle.PixelEscape(8, 6);
  const TEscape& before = escapes[bestRow * 16 + bestColumn];
  ASSERT_TRUE(middle.Escaped);
  ASSERT_EQ(middle.Count, before.Count) << "moving by whole pixels kept the point";
  const std::vector<TColourValue> expected = oracle.Picture();
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(expected, PaintInRuns(*picture, 2), view.Width,
                    "middle pixel escaping at " + std::to_string(middle.Count));
}

// ---- Sums of squares a few units from 4 ------------------------------------------------------

// The pixels step by u = 2^(1 - p), the spacing of p-bit numbers just below 2, and the middle one
// is -2: left of it the points -2 - k u round to even (-2 - u is a tie between -2 and -2 - 2u, and
// goes to -2), and right of it the first sum a + b that the escape test reads is 4 - 4ku rounded,
// a few units of the p-th bit below 4, after which the orbit stays near 2, a few more units away
// at each pass. Any error in the last bit of a pass shows.
class DeepNearFour : public testing::TestWithParam<std::int32_t> {};

TEST_P(DeepNearFour, SumsOfSquaresNearFourAreDecidedAsTheDefinitionDecidesThem) {
  const std::int32_t p = GetParam();
  mpq_t unit;
  mpq_init(unit);
  mpq_set_ui(unit, 1, 1);
  mpz_mul_2exp(mpq_denref(unit), mpq_denref(unit), p - 1);
  const std::string side = (TQ() + TQ(DecimalText(unit)) * 16.0).Text();
  mpq_clear(unit);
  TDeepView view = ViewAround("-2", "0", side, 16, 12, 4 * p);
  view.Precision = p;  // as --precision asks, below the default
  TDeepOracle oracle(view);
  // The sums the first tests read: -2 escapes at the second pass, -2 + u does not.
  EXPECT_EQ(oracle.PixelEscape(8, 6).Count, 2);
  EXPECT_FALSE(oracle.PixelEscape(9, 6).Escaped);
  EXPECT_EQ(oracle.PixelEscape(7, 6).Count, 2);
  const std::vector<TColourValue> expected = oracle.Picture();
  ASSERT_GE(DistinctColours(expected), 4u);
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(expected, PaintInRuns(*picture, 3), view.Width,
                    "near 4 at " + std::to_string(p) + " bits");
}

INSTANTIATE_TEST_SUITE_P(Bits, DeepNearFour, testing::Values(64, 128, 192, 1024));

// ---- Texts read exactly -------------------------------------------------------------------

// -2 + 2^-64 lies halfway between -2 and -2 + 2^-63, the 64-bit numbers either side of it: exactly
// on it the point rounds to even, -2, whose |c|^2 = 4 escapes at the second pass; 10^-99990 above
// it, the point rounds to -2 + 2^-63, whose first sums stay below 4. Only a reader that keeps all
// of X's 100 000 characters tells the two apart.
TEST(DeepPicture, AHundredThousandCharactersDecideATie) {
  mpq_t tie, tail;
  mpq_inits(tie, tail, nullptr);
  mpq_set_ui(tie, 1, 1);
  mpz_mul_2exp(mpq_denref(tie), mpq_denref(tie), 64);
  mpq_set_si(tail, -2, 1);
  mpq_add(tie, tie, tail);  // -2 + 2^-64
  mpq_set_ui(tail, 1, 1);
  mpz_ui_pow_ui(mpq_denref(tail), 10, 99990);
  const struct {
    int Side;  // of the tie the exact X lies on
    bool EscapesAtOnce;
  } cases[] = {{+1, false}, {0, true}, {-1, true}};
  for (const auto& c : cases) {
    mpq_t x;
    mpq_init(x);
    mpq_set(x, tie);
    if (c.Side > 0) mpq_add(x, x, tail);
    if (c.Side < 0) mpq_sub(x, x, tail);
    TDeepView view;
    view.X = DecimalText(x);
    mpq_clear(x);
    view.Y = "-1e-30", view.Side = "1e-30";  // the pixel's imaginary part, Y + SIDE, is 0
    view.Width = 1, view.Height = 1, view.Limit = 100, view.Precision = 64;
    ASSERT_LE(view.X.size(), MaxDeepDigits);
    if (c.Side != 0) {
      ASSERT_GT(view.X.size(), MaxDeepDigits - 10);
    }
    TDeepOracle oracle(view);
    const TEscape e = oracle.PixelEscape(0, 0);
    EXPECT_EQ(e.Escaped && e.Count == 2, c.EscapesAtOnce) << "side " << c.Side;
    const std::unique_ptr<TDeepPicture> picture = Prepared(view);
    ASSERT_NE(picture, nullptr);
    ExpectSameColours(oracle.Picture(), PaintInRuns(*picture, 1), 1,
                      "side " + std::to_string(c.Side) + " of the tie");
  }
  mpq_clears(tie, tail, nullptr);
}

// ---- Parts, counts and the band engine -----------------------------------------------------

// A column painted in runs of rows equals the column painted whole, whatever the runs, and each
// Paint adds exactly its rows to Counts().Pixels.
TEST(DeepPicture, RowRunsEqualTheWholeAndCountsAddUp) {
  const TDeepView view = MiniBrotNearI(70, "1e-50", 16, 12, 70 * 12, 0.5, 0.37);
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Counts().Pixels, 0u);
  const std::vector<TColourValue> whole = PaintInRuns(*picture, 1);
  const std::uint64_t pixels = std::uint64_t(view.Width) * std::uint64_t(view.Height);
  EXPECT_EQ(picture->Counts().Pixels, pixels);
  ExpectSameColours(DeepOraclePicture(view), whole, view.Width, "whole columns");
  std::uint64_t painted = pixels;
  for (const std::int32_t runs : {2, 3, 4, 12}) {
    ExpectSameColours(whole, PaintInRuns(*picture, runs), view.Width,
                      std::to_string(runs) + " runs a column");
    painted += pixels;
    const TDeepCounts counts = picture->Counts();
    EXPECT_EQ(counts.Pixels, painted) << runs << " runs";
    EXPECT_LE(counts.Rebased + counts.Wide + counts.Mpfr, counts.Pixels);
    EXPECT_GE(counts.References, 1u);
  }
  // A single pixel from the middle of a column, and a run at the bottom.
  std::atomic<bool> stop{false};
  TColourValue one = 0;
  ASSERT_TRUE(picture->Paint(5, 7, 1, &one, stop));
  EXPECT_EQ(one, whole[7 * 16 + 5]);
  std::vector<TColourValue> bottom(3);
  ASSERT_TRUE(picture->Paint(15, 9, 3, bottom.data(), stop));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(bottom[r], whole[(9 + r) * 16 + 15]) << r;
  EXPECT_EQ(picture->Counts().Pixels, painted + 4);
}

// Prepare tells how far the reference orbit has run, in passes that only grow and never pass
// the limit, and gives up at once when told to stop.
TEST(DeepPicture, PrepareReportsTheReferencesProgressAndStopsWhenTold) {
  // Inside the main cardioid: no pixel escapes, so every reference runs to the limit.
  const TDeepView view = ViewAround("-0.1", "0.1", "1e-30", 2, 2, 200000);
  std::vector<std::int64_t> told;
  const std::unique_ptr<TDeepPicture> picture =
      TDeepPicture::Prepare(view, [&](std::int64_t Passes) {
        told.push_back(Passes);
        return true;
      });
  ASSERT_NE(picture, nullptr);
  ASSERT_FALSE(told.empty());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_GT(told[i], i == 0 ? 0 : told[i - 1]) << i;
    EXPECT_LE(told[i], view.Limit) << i;
  }
  ExpectSameColours(DeepOraclePicture(view), PaintInRuns(*picture, 1), view.Width, "inside");
  int calls = 0;
  const std::unique_ptr<TDeepPicture> stopped = TDeepPicture::Prepare(view, [&](std::int64_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(stopped, nullptr);
  EXPECT_EQ(calls, 1);
}

// A Paint asked to stop says so rather than painting its run: here every pixel would otherwise
// run a million passes.
TEST(DeepPicture, PaintToldToStopReturnsFalse) {
  const TDeepView view = ViewAround("-0.1", "0.1", "1e-30", 4, 4, 1000000);
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  const std::atomic<bool> stop{true};
  std::vector<TColourValue> column(4);
  for (std::int32_t c = 0; c < 4; ++c)
    EXPECT_FALSE(picture->Paint(c, 0, 4, column.data(), stop)) << c;
}

// As the program paints it: through the band engine, on two workers calling Paint at once, on a
// view that perturbation decides.
TEST(DeepPicture, BandEngineOnTwoWorkersPaintsTheDefinitionsPicture) {
  const TDeepView view = MiniBrotNearI(70, "1e-50", 32, 24, 70 * 12, 0.25, 0.37);
  std::shared_ptr<const TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(DeepOraclePicture(view),
                    PaintThroughBands(picture, nullptr, 0, view.Width, view.Height, 2), view.Width,
                    "band engine");
  // Every pixel once, whichever worker painted it.
  EXPECT_EQ(picture->Counts().Pixels, std::uint64_t(view.Width) * std::uint64_t(view.Height));
}

// ---- 64 bits on views that today's mapping draws -----------------------------------------

// Regions whose every pixel point is a double that today's mapping forms exactly (dyadic corners
// and sides, widths that are powers of two), so that with p = 64 the deep picture's arithmetic is
// today's arithmetic exactly, and its picture must be today's, byte for byte.
struct TShallowCase {
  const char* X;
  const char* Y;
  const char* Side;
  std::int32_t Width, Height, Limit;
};

class DeepAt64Bits : public testing::TestWithParam<TShallowCase> {};

TEST_P(DeepAt64Bits, EqualsTodaysPicture) {
  SetFloatEnvironment();
  const TShallowCase& c = GetParam();
  const TRegion region{std::strtod(c.X, nullptr), std::strtod(c.Y, nullptr),
                       std::strtod(c.Side, nullptr)};
  ASSERT_FALSE(NeighboursShareCoordinates(region, c.Width, c.Height));
  TDeepView view;
  view.X = c.X, view.Y = c.Y, view.Side = c.Side;
  view.Width = c.Width, view.Height = c.Height, view.Limit = c.Limit;
  view.Precision = 64;
  const std::vector<TColourValue> today =
      PaintThroughBands(nullptr, &region, c.Limit, c.Width, c.Height, 2);
  ASSERT_GE(DistinctColours(today), 8u);
  const std::unique_ptr<TDeepPicture> picture = Prepared(view);
  ASSERT_NE(picture, nullptr);
  ExpectSameColours(today, PaintInRuns(*picture, 2), c.Width, "p = 64 against today's picture");
  // And the oracle agrees with both: the definition at 64 bits is today's arithmetic.
  ExpectSameColours(today, DeepOraclePicture(view), c.Width, "the definition at 64 bits");
}

INSTANTIATE_TEST_SUITE_P(
    Views, DeepAt64Bits,
    testing::Values(TShallowCase{"-2.5", "-2", "4", 64, 48, 500},
                    TShallowCase{"-0.75", "0.0625", "0.25", 32, 32, 2000},
                    TShallowCase{"-1.78125", "-0.015625", "0.03125", 32, 24, 3000},
                    TShallowCase{"-0.7490234375", "0.0947265625", "0.0078125", 64, 16, 5000}));

}  // namespace
