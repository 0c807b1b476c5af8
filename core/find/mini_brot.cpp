#include "core/find/mini_brot.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "core/deep/deep_view.h"
#include "core/deep/exact_decimal.h"

namespace {

// A corner's orbit that passes 2^EscapeExponent has left the set for good.
constexpr mpfr_exp_t EscapeExponent = 64;
// In a nested search the corners of a view around a mini-brot escape long before its
// neighbours' periods come, and their quadrilateral still tells those periods while MPFR holds
// their size; there a corner is given up only past 2^NestedEscapeExponent.
constexpr mpfr_exp_t NestedEscapeExponent = mpfr_exp_t(1) << 60;
// Newton's steps: from the view's centre, and after each rise of the precision.
constexpr int FirstSteps = 256;
constexpr int LaterSteps = 32;
// Newton's steps may wander this many sides from the view before they are given up; the nucleus
// they settle on must lie within one.
constexpr unsigned long WanderSides = 16;
// The nucleus is fixed when a step falls below size * 2^-FixedBits.
constexpr std::int64_t FixedBits = 32;
// Decimal places the nucleus gets beyond those of its size.
constexpr long ExtraDigits = 6;
constexpr std::int64_t WordBits = 64;
// The most bits Newton's method may take, in multiples of the view's.
constexpr std::int64_t ViewBitsFactor = 4;
// Tries of the next box period in a nested search when Newton's nucleus is not deeper.
constexpr int NestedTries = 8;
// Widenings of a nested view, each doubling its side, before a level fails.
constexpr int NestedWidenings = 10;

std::int64_t WholeWords(std::int64_t Bits) {
  return std::max<std::int64_t>(MinPrecision, (Bits + WordBits - 1) / WordBits * WordBits);
}

struct TComplex {
  mpfr_t R, I;
  explicit TComplex(mpfr_prec_t Bits) { mpfr_inits2(Bits, R, I, nullptr); }
  ~TComplex() { mpfr_clears(R, I, nullptr); }
  TComplex(const TComplex&) = delete;
  TComplex& operator=(const TComplex&) = delete;
  void Round(mpfr_prec_t Bits) {
    mpfr_prec_round(R, Bits, MPFR_RNDN);
    mpfr_prec_round(I, Bits, MPFR_RNDN);
  }
  // The larger exponent of the two parts; MPFR's least for 0.
  mpfr_exp_t Exponent() const {
    const auto exponent = [](const mpfr_t V) {
      return mpfr_zero_p(V) ? std::numeric_limits<mpfr_exp_t>::min() : mpfr_get_exp(V);
    };
    return std::max(exponent(R), exponent(I));
  }
};

// z <- z^2 + c, T scratch.
void Step(TComplex& Z, const TComplex& C, mpfr_t T) {
  mpfr_mul(T, Z.R, Z.I, MPFR_RNDN);
  mpfr_sqr(Z.R, Z.R, MPFR_RNDN);
  mpfr_sqr(Z.I, Z.I, MPFR_RNDN);
  mpfr_sub(Z.R, Z.R, Z.I, MPFR_RNDN);
  mpfr_add(Z.R, Z.R, C.R, MPFR_RNDN);
  mpfr_mul_2ui(Z.I, T, 1, MPFR_RNDN);
  mpfr_add(Z.I, Z.I, C.I, MPFR_RNDN);
}

// Out <- A B, T and U scratch; Out must not be A or B.
void Multiply(TComplex& Out, const TComplex& A, const TComplex& B, mpfr_t T, mpfr_t U) {
  mpfr_mul(T, A.R, B.R, MPFR_RNDN);
  mpfr_mul(U, A.I, B.I, MPFR_RNDN);
  mpfr_sub(Out.R, T, U, MPFR_RNDN);
  mpfr_mul(T, A.R, B.I, MPFR_RNDN);
  mpfr_mul(U, A.I, B.R, MPFR_RNDN);
  mpfr_add(Out.I, T, U, MPFR_RNDN);
}

// The exact view, read once.
struct TExactView {
  mpq_t X, Y, Side;
  TExactView() { mpq_inits(X, Y, Side, nullptr); }
  ~TExactView() { mpq_clears(X, Y, Side, nullptr); }
  TExactView(const TExactView&) = delete;
  TExactView& operator=(const TExactView&) = delete;
  bool Read(const TFindView& View) {
    return ReadExactDecimal(View.X, X) && ReadExactDecimal(View.Y, Y) &&
           ReadExactDecimal(View.Side, Side) && mpq_sgn(Side) > 0;
  }
};

// The bits that tell SIDE apart at the view's largest coordinate, and a margin (deep_view.h).
std::optional<std::int64_t> ViewBits(const TFindView& View) {
  return DefaultPrecision(View.X, View.Y, View.Side, 16, 16);
}

// Whether the quadrilateral Z[0], Z[1], Z[2], Z[3] surrounds 0: the edges that cross the positive
// real axis, counted, are odd.
bool Surrounds(const TComplex* const* Z, mpfr_t A, mpfr_t B) {
  int crossings = 0;
  for (int k = 0; k < 4; ++k) {
    const TComplex& a = *Z[k];
    const TComplex& b = *Z[(k + 1) % 4];
    const bool aUp = mpfr_sgn(a.I) > 0;
    const bool bUp = mpfr_sgn(b.I) > 0;
    if (aUp == bUp) continue;
    // The edge meets the real axis at a.r - a.i (b.r - a.r) / (b.i - a.i), whose sign is that of
    // (a.r b.i - a.i b.r) times the sign of b.i - a.i (positive when b is the upper end).
    mpfr_mul(A, a.R, b.I, MPFR_RNDN);
    mpfr_mul(B, a.I, b.R, MPFR_RNDN);
    const int cross = mpfr_cmp(A, B);
    if ((bUp ? cross : -cross) > 0) ++crossings;
  }
  return crossings % 2 == 1;
}

// Text of the integer N / 10^Places, exactly.
std::string Decimal(const mpz_t N, long Places) {
  char* digits = mpz_get_str(nullptr, 10, N);
  std::string text(digits);
  void (*release)(void*, std::size_t);
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(digits, text.size() + 1);
  std::string sign;
  if (text.front() == '-') sign = "-", text.erase(0, 1);
  if (Places <= 0) return sign + text;
  const std::size_t places = std::size_t(Places);
  if (text.size() <= places) text = std::string(places + 1 - text.size(), '0') + text;
  const std::size_t whole = text.size() - places;
  return sign + text.substr(0, whole) + "." + text.substr(whole);
}

// V rounded to the nearest multiple of 10^-Places, as that integer.
void Scaled(const mpfr_t V, long Places, mpz_t Out) {
  mpz_t power;
  mpz_init(power);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(Places));
  mpfr_t t;
  mpfr_init2(t, mpfr_get_prec(V) + 4 * Places + 64);
  mpfr_set_z(t, power, MPFR_RNDN);
  mpfr_mul(t, t, V, MPFR_RNDN);
  mpfr_get_z(Out, t, MPFR_RNDN);
  mpfr_clear(t);
  mpz_clear(power);
}

// A positive number to two significant digits: M * 10^-K, M from 10 to 99.
struct TShortDecimal {
  long M = 0, K = 0;
};

TShortDecimal TwoDigits(const mpfr_t V) {
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 2, V, MPFR_RNDN);
  TShortDecimal result{std::stol(digits), 2 - long(exponent)};
  mpfr_free_str(digits);
  return result;
}

std::string ShortText(const TShortDecimal& S) {
  const long m = S.M;
  return std::to_string(m / 10) + "." + std::to_string(m % 10) + "e" + std::to_string(1 - S.K);
}

// The square of side S centred on (Nx, Ny) / 10^Places, its corner exact.
TFindView SquareAround(const mpz_t Nx, const mpz_t Ny, long Places, const TShortDecimal& S) {
  // Half the side is 5 M * 10^-(K + 1).
  const long places = std::max(Places, S.K + 1);
  mpz_t half, x, y, up;
  mpz_inits(half, x, y, up, nullptr);
  mpz_ui_pow_ui(up, 10, static_cast<unsigned long>(places - Places));
  mpz_mul(x, Nx, up);
  mpz_mul(y, Ny, up);
  mpz_ui_pow_ui(half, 10, static_cast<unsigned long>(places - S.K - 1));
  mpz_mul_ui(half, half, static_cast<unsigned long>(5 * S.M));
  mpz_sub(x, x, half);
  mpz_sub(y, y, half);
  TFindView view{Decimal(x, places), Decimal(y, places), ShortText(S)};
  mpz_clears(half, x, y, up, nullptr);
  return view;
}

// Whether C lies in the view grown by Sides of its side on every side.
bool NearView(const TComplex& C, const TExactView& V, unsigned long Sides = 1) {
  mpq_t low, high, margin;
  mpq_inits(low, high, margin, nullptr);
  mpq_set_ui(margin, Sides, 1);
  mpq_mul(margin, margin, V.Side);
  bool near = true;
  for (const auto& [part, corner] : {std::pair{C.R, V.X}, std::pair{C.I, V.Y}}) {
    mpq_sub(low, corner, margin);
    mpq_add(high, corner, margin);
    mpq_add(high, high, V.Side);
    if (mpfr_cmp_q(part, low) < 0 || mpfr_cmp_q(part, high) > 0) near = false;
  }
  mpq_clears(low, high, margin, nullptr);
  return near;
}

// Runs Newton's method on z_Period(c) = 0 from C at C's precision until a step falls to the
// rounding's level; false when it does not within Steps. Step holds the last step.
bool Newton(TComplex& C, std::int64_t Period, int Steps, TComplex& StepOut,
            const std::function<bool(const TComplex&)>& Near) {
  const mpfr_prec_t bits = mpfr_get_prec(C.R);
  TComplex z(bits), d(bits), zd(bits);
  mpfr_t t, u, norm;
  mpfr_inits2(bits, t, u, norm, nullptr);
  // A step this small is the rounding's noise: about 2^-bits of |c|, raised by the orbit's length.
  const mpfr_exp_t noise =
      std::max<mpfr_exp_t>(C.Exponent(), 1) - bits + 8 + std::bit_width(std::uint64_t(Period));
  bool settled = false;
  for (int s = 0; s < Steps && !settled; ++s) {
    mpfr_set_zero(z.R, 1), mpfr_set_zero(z.I, 1), mpfr_set_zero(d.R, 1), mpfr_set_zero(d.I, 1);
    for (std::int64_t n = 0; n < Period; ++n) {
      // d <- 2 z d + 1, then z <- z^2 + c.
      Multiply(zd, z, d, t, u);
      mpfr_mul_2ui(d.R, zd.R, 1, MPFR_RNDN);
      mpfr_add_ui(d.R, d.R, 1, MPFR_RNDN);
      mpfr_mul_2ui(d.I, zd.I, 1, MPFR_RNDN);
      Step(z, C, t);
    }
    // Step = z / d = z conj(d) / |d|^2.
    mpfr_sqr(norm, d.R, MPFR_RNDN);
    mpfr_sqr(t, d.I, MPFR_RNDN);
    mpfr_add(norm, norm, t, MPFR_RNDN);
    if (mpfr_zero_p(norm) || !mpfr_number_p(norm)) break;
    mpfr_mul(t, z.R, d.R, MPFR_RNDN);
    mpfr_mul(u, z.I, d.I, MPFR_RNDN);
    mpfr_add(StepOut.R, t, u, MPFR_RNDN);
    mpfr_div(StepOut.R, StepOut.R, norm, MPFR_RNDN);
    mpfr_mul(t, z.I, d.R, MPFR_RNDN);
    mpfr_mul(u, z.R, d.I, MPFR_RNDN);
    mpfr_sub(StepOut.I, t, u, MPFR_RNDN);
    mpfr_div(StepOut.I, StepOut.I, norm, MPFR_RNDN);
    if (!mpfr_number_p(StepOut.R) || !mpfr_number_p(StepOut.I)) break;
    mpfr_sub(C.R, C.R, StepOut.R, MPFR_RNDN);
    mpfr_sub(C.I, C.I, StepOut.I, MPFR_RNDN);
    // A step that leaves the view's neighbourhood will not come back to a nucleus in it.
    if (!Near(C)) break;
    settled = StepOut.Exponent() <= noise;
  }
  mpfr_clears(t, u, norm, nullptr);
  return settled;
}

// The size estimate of the mini-brot of period Period at nucleus C: with z_j its orbit,
// l = prod_{j=1}^{P-1} 2 z_j and b = sum_{j=0}^{P-1} 1 / (prod_{k=1}^{j} 2 z_k), size = 1 / |b
// l^2|. Out is set at Out's precision, and Turn to the argument of 1 / (b l^2).
void SizeEstimate(const TComplex& C, std::int64_t Period, mpfr_t Out, double& Turn) {
  const mpfr_prec_t bits = mpfr_get_prec(C.R);
  constexpr mpfr_prec_t Short = 64;
  TComplex z(bits), l(Short), b(Short), q(Short);
  mpfr_t t, u, n;
  mpfr_inits2(std::max(bits, Short), t, u, n, nullptr);
  mpfr_set_zero(z.R, 1), mpfr_set_zero(z.I, 1);
  mpfr_set_ui(l.R, 1, MPFR_RNDN), mpfr_set_zero(l.I, 1);
  mpfr_set_ui(b.R, 1, MPFR_RNDN), mpfr_set_zero(b.I, 1);
  for (std::int64_t j = 1; j < Period; ++j) {
    Step(z, C, t);
    // l <- 2 z l
    Multiply(q, z, l, t, u);
    mpfr_mul_2ui(l.R, q.R, 1, MPFR_RNDN);
    mpfr_mul_2ui(l.I, q.I, 1, MPFR_RNDN);
    // b <- b + 1 / l = b + conj(l) / |l|^2
    mpfr_sqr(n, l.R, MPFR_RNDN);
    mpfr_sqr(t, l.I, MPFR_RNDN);
    mpfr_add(n, n, t, MPFR_RNDN);
    mpfr_div(t, l.R, n, MPFR_RNDN);
    mpfr_add(b.R, b.R, t, MPFR_RNDN);
    mpfr_div(t, l.I, n, MPFR_RNDN);
    mpfr_sub(b.I, b.I, t, MPFR_RNDN);
  }
  // The argument of b l^2, negated.
  {
    TComplex l2(Short);
    mpfr_sqr(l2.R, l.R, MPFR_RNDN);
    mpfr_sqr(t, l.I, MPFR_RNDN);
    mpfr_sub(l2.R, l2.R, t, MPFR_RNDN);
    mpfr_mul(l2.I, l.R, l.I, MPFR_RNDN);
    mpfr_mul_2ui(l2.I, l2.I, 1, MPFR_RNDN);
    Multiply(q, b, l2, t, u);
    mpfr_atan2(t, q.I, q.R, MPFR_RNDN);
    Turn = -mpfr_get_d(t, MPFR_RNDN);
  }
  // |b l^2| = |b| |l|^2
  mpfr_hypot(t, b.R, b.I, MPFR_RNDN);
  mpfr_hypot(u, l.R, l.I, MPFR_RNDN);
  mpfr_sqr(u, u, MPFR_RNDN);
  mpfr_mul(t, t, u, MPFR_RNDN);
  mpfr_ui_div(Out, 1, t, MPFR_RNDN);
  mpfr_clears(t, u, n, nullptr);
}

double Log2(const mpfr_t V) {
  if (mpfr_zero_p(V)) return -std::numeric_limits<double>::infinity();
  long exponent = 0;
  const double mantissa = mpfr_get_d_2exp(&exponent, V, MPFR_RNDN);
  return std::log2(std::fabs(mantissa)) + double(exponent);
}

// Where Newton's method starts, in quarters of the side from the lower-left corner: the view's
// centre first, then points around it, for the views whose centre is a poor start (a nested view's
// centre is the last nucleus, where z_P' of a higher period is far from 0).
constexpr std::pair<unsigned long, unsigned long> Starts[] = {
    {2, 2}, {1, 1}, {3, 1}, {3, 3}, {1, 3}, {2, 1}, {3, 2}, {2, 3}, {1, 2}};

// The nucleus of Period from start Start, and what is written of it.
TFindResult Nucleus(const TFindView& View, const TExactView& Exact, std::int64_t Period,
                    std::size_t Start) {
  std::int64_t bits = WholeWords(*ViewBits(View));
  // A nucleus that would need more than a few times the view's own bits has a size estimate far
  // below anything the view can show: Newton's steps came to rest on a false root.
  const std::int64_t most = std::min<std::int64_t>(MaxFindPrecision, ViewBitsFactor * bits);
  TComplex c{mpfr_prec_t(bits)}, step{mpfr_prec_t(bits)};
  mpq_t part;
  mpq_init(part);
  mpq_set_ui(part, Starts[Start].first, 4);
  mpq_mul(part, part, Exact.Side);
  mpq_add(part, part, Exact.X);
  mpfr_set_q(c.R, part, MPFR_RNDN);
  mpq_set_ui(part, Starts[Start].second, 4);
  mpq_mul(part, part, Exact.Side);
  mpq_add(part, part, Exact.Y);
  mpfr_set_q(c.I, part, MPFR_RNDN);
  mpq_clear(part);

  mpfr_t size;
  mpfr_init2(size, 64);
  double turn = 0;
  int steps = FirstSteps;
  std::optional<TFindFailure> failure;
  for (;;) {
    if (!Newton(c, Period, steps, step,
                [&](const TComplex& At) { return NearView(At, Exact, WanderSides); })) {
      failure = TFindFailure{TFindFault::NoSettle, Period};
      break;
    }
    SizeEstimate(c, Period, size, turn);
    // Bits that fix the nucleus to size * 2^-FixedBits, beside the rounding's noise of Newton.
    const double scale = std::max(0.0, double(c.Exponent()));
    const double needed = scale - Log2(size) + double(FixedBits) + 8 +
                          double(std::bit_width(std::uint64_t(Period))) + 16;
    if (!std::isfinite(needed)) {
      failure = TFindFailure{TFindFault::NoSettle, Period};
      break;
    }
    if (double(bits) >= needed) break;
    bits = WholeWords(std::int64_t(std::ceil(needed)));
    if (bits > most) {
      failure = TFindFailure{TFindFault::TooPrecise, Period};
      break;
    }
    c.Round(mpfr_prec_t(bits));
    mpfr_set_prec(step.R, mpfr_prec_t(bits));
    mpfr_set_prec(step.I, mpfr_prec_t(bits));
    steps = LaterSteps;
  }
  if (!failure && !NearView(c, Exact)) failure = TFindFailure{TFindFault::Outside, Period};
  if (failure) {
    mpfr_clear(size);
    return *failure;
  }

  TMiniBrot found;
  found.Period = Period;
  found.Precision = bits;
  found.SizeLog2 = Log2(size);
  found.SizeTurn = turn;
  {
    mpfr_exp_t exponent = 0;
    char* digits = mpfr_get_str(nullptr, &exponent, 10, 4, size, MPFR_RNDN);
    const std::string d(digits);
    mpfr_free_str(digits);
    found.Size = d.substr(0, 1) + "." + d.substr(1) + "e" + std::to_string(long(exponent) - 1);
  }
  const long places =
      std::max(1L, long(std::ceil(-found.SizeLog2 * std::log10(2.0)))) + ExtraDigits;
  mpz_t nx, ny;
  mpz_inits(nx, ny, nullptr);
  Scaled(c.R, places, nx);
  Scaled(c.I, places, ny);
  found.NucleusX = Decimal(nx, places);
  found.NucleusY = Decimal(ny, places);
  mpfr_t side;
  mpfr_init2(side, 64);
  mpfr_mul_ui(side, size, 4, MPFR_RNDN);
  found.Framed = SquareAround(nx, ny, places, TwoDigits(side));
  mpfr_clear(side);
  mpz_clears(nx, ny, nullptr);
  mpfr_clear(size);
  found.FrameLimit = std::int32_t(std::clamp<std::int64_t>(
      Period * FrameLimitPeriods, 1000, std::numeric_limits<std::int32_t>::max()));
  return found;
}

TFindResult FindFrom(const TFindView& View, std::int64_t Limit, std::int64_t Skip,
                     double DeeperThanLog2) {
  TExactView exact;
  if (!exact.Read(View) || !ViewBits(View)) return TFindFailure{TFindFault::BadView};
  std::int64_t first = Skip + 1;
  TFindResult last = TFindFailure{TFindFault::NoPeriod};
  for (int t = 0; t < (Skip == 0 ? 1 : NestedTries); ++t) {
    const std::int64_t period = BoxPeriod(View, Limit, first, Skip);
    if (period == 0) return TFindFailure{TFindFault::NoPeriod};
    if (period < 0) return TFindFailure{TFindFault::Escaped};
    for (std::size_t start = 0; start < std::size(Starts); ++start) {
      last = Nucleus(View, exact, period, start);
      const TMiniBrot* found = std::get_if<TMiniBrot>(&last);
      if (found && found->SizeLog2 < DeeperThanLog2) return last;
    }
    first = period + 1;
  }
  // A nucleus found again, or one no smaller than the last, is not the next level.
  if (const TMiniBrot* found = std::get_if<TMiniBrot>(&last))
    return TFindFailure{TFindFault::NotDeeper, found->Period};
  return last;
}

}  // namespace

std::string FindFaultText(TFindFault Fault) {
  switch (Fault) {
    case TFindFault::BadView:
      return "the view is not three decimal numbers with SIDE above 0";
    case TFindFault::NoPeriod:
      return "no period up to the limit: the corners' orbits never surround 0 (raise --limit)";
    case TFindFault::Escaped:
      return "a corner's orbit escaped before any period was found: the view lies outside the "
             "set";
    case TFindFault::NoSettle:
      return "Newton's steps did not settle on a nucleus";
    case TFindFault::Outside:
      return "Newton's steps settled on a nucleus outside the view";
    case TFindFault::NotDeeper:
      return "the nuclei found are no smaller than the last";
    case TFindFault::TooPrecise:
      return "fixing the nucleus would take more than " + std::to_string(ViewBitsFactor) +
             " times the view's bits, or " + std::to_string(MaxFindPrecision);
  }
  return {};
}

std::int64_t BoxPeriod(const TFindView& View, std::int64_t Limit, std::int64_t First,
                       std::int64_t Skip) {
  TExactView exact;
  const std::optional<std::int64_t> bits = ViewBits(View);
  if (!exact.Read(View) || !bits) return 0;
  const mpfr_prec_t p = mpfr_prec_t(WholeWords(*bits));
  TComplex c0(p), c1(p), c2(p), c3(p), z0(p), z1(p), z2(p), z3(p);
  mpq_t q;
  mpq_init(q);
  mpfr_set_q(c0.R, exact.X, MPFR_RNDN);
  mpfr_set_q(c0.I, exact.Y, MPFR_RNDN);
  mpq_add(q, exact.X, exact.Side);
  mpfr_set_q(c1.R, q, MPFR_RNDN);
  mpfr_set(c2.R, c1.R, MPFR_RNDN);
  mpfr_set(c1.I, c0.I, MPFR_RNDN);
  mpq_add(q, exact.Y, exact.Side);
  mpfr_set_q(c2.I, q, MPFR_RNDN);
  mpfr_set(c3.I, c2.I, MPFR_RNDN);
  mpfr_set(c3.R, c0.R, MPFR_RNDN);
  mpq_clear(q);
  TComplex* const c[4] = {&c0, &c1, &c2, &c3};
  TComplex* const z[4] = {&z0, &z1, &z2, &z3};
  for (TComplex* v : z) mpfr_set_zero(v->R, 1), mpfr_set_zero(v->I, 1);
  mpfr_t t, a;
  mpfr_inits2(p, t, a, nullptr);
  const mpfr_exp_t escape = Skip == 0 ? EscapeExponent : NestedEscapeExponent;
  // MPFR's widest exponent range while the corners run, so that an escaped corner overflows only
  // past the bound above; the caller's range is put back after.
  const mpfr_exp_t emax = mpfr_get_emax();
  mpfr_set_emax(mpfr_get_emax_max());
  std::int64_t period = 0;
  for (std::int64_t n = 1; n <= Limit && period == 0; ++n) {
    for (int k = 0; k < 4; ++k) {
      Step(*z[k], *c[k], t);
      if (z[k]->Exponent() > escape) period = -1;
    }
    if (period == 0 && n >= First && (Skip == 0 || n % Skip != 0) && Surrounds(z, t, a)) period = n;
  }
  mpfr_clears(t, a, nullptr);
  mpfr_set_emax(emax);
  return period;
}

TFindResult FindMiniBrot(const TFindView& View, std::int64_t Limit) {
  return FindFrom(View, Limit, 0, std::numeric_limits<double>::infinity());
}

std::vector<TFindResult> FindNested(const TFindView& View, std::int64_t Limit, int Depth) {
  std::vector<TFindResult> levels;
  levels.push_back(FindMiniBrot(View, Limit));
  TFindView view = View;
  while (int(levels.size()) < Depth) {
    const TMiniBrot* last = std::get_if<TMiniBrot>(&levels.back());
    if (!last) break;
    // The next view: centred on the nucleus, its side the geometric mean of the size and the
    // last view's side.
    mpq_t side;
    mpq_init(side);
    ReadExactDecimal(view.Side, side);
    mpfr_t s, size;
    mpfr_inits2(64, s, size, nullptr);
    mpfr_set_q(s, side, MPFR_RNDN);
    mpq_clear(side);
    // The size from its text, which holds it to four digits.
    mpfr_set_str(size, last->Size.c_str(), 10, MPFR_RNDN);
    mpfr_mul(s, s, size, MPFR_RNDN);
    mpfr_sqrt(s, s, MPFR_RNDN);
    // The nucleus as written, scaled to an integer.
    const std::size_t point = last->NucleusX.find('.');
    const long places = long(last->NucleusX.size() - point - 1);
    mpz_t nx, ny;
    mpz_inits(nx, ny, nullptr);
    std::string x = last->NucleusX, y = last->NucleusY;
    x.erase(point, 1);
    y.erase(y.find('.'), 1);
    mpz_set_str(nx, x.c_str(), 10);
    mpz_set_str(ny, y.c_str(), 10);
    // Where the corners of that view escape before their quadrilateral surrounds 0, or no deeper
    // nucleus settles, the view is widened, twice as wide each time.
    TFindResult next = TFindFailure{TFindFault::NoPeriod};
    TFindView wider;
    for (int g = 0; g <= NestedWidenings; ++g) {
      wider = SquareAround(nx, ny, places, TwoDigits(s));
      next = FindFrom(wider, Limit, last->Period, last->SizeLog2);
      if (std::holds_alternative<TMiniBrot>(next)) break;
      mpfr_mul_2ui(s, s, 1, MPFR_RNDN);
    }
    mpfr_clears(s, size, nullptr);
    mpz_clears(nx, ny, nullptr);
    if (std::holds_alternative<TMiniBrot>(next)) view = wider;
    levels.push_back(std::move(next));
  }
  return levels;
}

std::vector<double> OrbitLog2(std::string_view Cx, std::string_view Cy, std::int64_t Period,
                              std::int64_t Bits) {
  mpq_t q;
  mpq_init(q);
  TComplex c{mpfr_prec_t(Bits)}, z{mpfr_prec_t(Bits)};
  ReadExactDecimal(Cx, q);
  mpfr_set_q(c.R, q, MPFR_RNDN);
  ReadExactDecimal(Cy, q);
  mpfr_set_q(c.I, q, MPFR_RNDN);
  mpq_clear(q);
  mpfr_t t;
  mpfr_init2(t, mpfr_prec_t(Bits));
  mpfr_set_zero(z.R, 1), mpfr_set_zero(z.I, 1);
  std::vector<double> sizes;
  for (std::int64_t n = 1; n <= Period; ++n) {
    Step(z, c, t);
    mpfr_hypot(t, z.R, z.I, MPFR_RNDN);
    sizes.push_back(Log2(t));
  }
  mpfr_clear(t);
  return sizes;
}
