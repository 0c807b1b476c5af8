// One pass of the escape-time iteration in the software double-extended type, fused into one
// piece of integer arithmetic that rounds exactly as the operators do one after another; when to
// run it, and on how many points, is left to EscapeStep's callers.
#pragma once

#include <cstdint>

#include "core/soft_float80.h"

// Why the fused pass is exact.
//
// The pass is a = Zr*Zr; b = Zi*Zi; Zi' = (Zr+Zr)*Zi + Ci; Zr' = (a-b) + Cr; fires = a+b >= Bound,
// each operation rounded to 64 bits, to nearest with ties to even. Where every value stays well
// inside the normal range, which is where an orbit spends nearly all its passes, the pass needs
// neither the alignment nor the ordering of operands that a general addition does: the sums are
// formed exactly in fixed point, a 128-bit two's complement integer F = v * 2^120, and only their
// rounding looks at where the leading bit lies.
//
// A number with leading bit 2^e has its last significand bit at 2^(e-63), an integer in F when
// e >= -57; and F holds magnitudes below 2^7. The three products are rounded in significand form
// (as the multiplication operator does) and accepted when their exponents lie in -57..5, so each
// is exact in F and below 64; the point's coordinates are accepted when zero or with exponents in
// -57..2, below 8. Then a - b (below 64), (a - b) + Cr and p + Ci (below 72) and a + b (below 128)
// are exact integer sums, and each sum is rounded to its 64 leading bits in F, again exactly. A
// rounded result never underflows: it is zero, or at least 2^-120, far above the normal range's
// floor, and never overflows. The sign of an exact zero is right too: a sum of two non-zero
// numbers that cancels is +0 under rounding to nearest, and so is a - b for equal squares and
// +0 + Cr for any zero Cr; a zero product is never accepted.
//
// The escape test needs no rounded sum: round(a + b) >= Bound exactly when a + b reaches the
// midpoint between Bound and the number below it (ties round to the even one of the two), a
// threshold worked out once per point in F.
//
// Everything else (zeros, infinities and NaN in z, denormals, tiny or huge values, a point
// outside the window) leads to a field outside those windows; every such pass is done again by
// the operators, so the fused pass never has to be right about it.

namespace soft_escape_pass_detail {

using soft_float80_detail::TWide;

OSTRILO_SOFT_INLINE constexpr TWide Sum(TWide a, TWide b) {
  const std::uint64_t lo = a.Lo + b.Lo;
  return {a.Hi + b.Hi + (lo < a.Lo), lo};
}

OSTRILO_SOFT_INLINE constexpr TWide Difference(TWide a, TWide b) {
  return {a.Hi - b.Hi - (a.Lo < b.Lo), a.Lo - b.Lo};
}

// All ones when a, read as a signed 128-bit integer, is negative.
OSTRILO_SOFT_INLINE constexpr std::uint64_t SignMask(TWide a) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(a.Hi) >> 63);
}

// -a where Mask is all ones, a where it is zero: (a ^ Mask) - Mask, which is ~a + 1 or a.
OSTRILO_SOFT_INLINE constexpr TWide NegateWhere(TWide a, std::uint64_t Mask) {
  return Difference({a.Hi ^ Mask, a.Lo ^ Mask}, {Mask, Mask});
}

// a < b as unsigned 128-bit integers; one comparison and one borrow where the compiler has a
// 128-bit integer type.
OSTRILO_SOFT_INLINE constexpr bool BelowPortable(TWide a, TWide b) {
  return a.Hi < b.Hi || (a.Hi == b.Hi && a.Lo < b.Lo);
}

OSTRILO_SOFT_INLINE constexpr bool Below(TWide a, TWide b) {
#if defined(__SIZEOF_INT128__)
  using TU128 = unsigned __int128;
  return ((TU128{a.Hi} << 64) | a.Lo) < ((TU128{b.Hi} << 64) | b.Lo);
#else
  return BelowPortable(a, b);
#endif
}

// The index of the highest set bit of a word that is not zero.
OSTRILO_SOFT_INLINE constexpr int TopIndex(std::uint64_t x) {
  return 63 ^ soft_float80_detail::LeadingZeros(x);
}

// Sig * 2^Shift, for Shift 0 to 63.
OSTRILO_SOFT_INLINE constexpr TWide Placed(std::uint64_t Sig, std::uint32_t Shift) {
  return {(Sig >> 1) >> (63 ^ Shift), Sig << Shift};
}

}  // namespace soft_escape_pass_detail

// The point's coordinates and the escape bound as the fused pass reads them: the number itself,
// for the passes the operators do, with its fixed-point form and the escape threshold, worked
// out once per point instead of in every pass.
class TSoftPassInput {
 public:
  constexpr TSoftPassInput() : TSoftPassInput(TSoftFloat80()) {}
  constexpr TSoftPassInput(double Value) : TSoftPassInput(TSoftFloat80(Value)) {}
  constexpr TSoftPassInput(TSoftFloat80 Value);

 private:
  friend class TSoftEscapePass;
  using TWide = soft_float80_detail::TWide;

  TSoftFloat80 Value_;
  // Value * 2^120 as a two's complement integer, when it is exact and below 8 in magnitude;
  // FixedCheck is 0 then and all ones otherwise.
  TWide Fixed_{};
  std::uint32_t FixedCheck_ = ~std::uint32_t{0};
  // The least sum a + b, times 2^120, that rounds to Value or above, when Value is positive and
  // that sum is an integer below 2^127; ThresholdCheck is 0 then and all ones otherwise.
  TWide Threshold_{};
  std::uint32_t ThresholdCheck_ = ~std::uint32_t{0};
};

class TSoftEscapePass {
 public:
  // The pass from (Zr, Zi) for the point (Cr, Ci), as EscapeStep writes it: z becomes the next
  // z, and the result tells whether the escape test fired on the z the pass started from.
  static OSTRILO_SOFT_INLINE constexpr bool Run(TSoftFloat80& Zr, TSoftFloat80& Zi,
                                                const TSoftPassInput& Cr, const TSoftPassInput& Ci,
                                                const TSoftPassInput& Bound);

  // Whether Run takes that pass in its fused form; the others it leaves to the operators.
  static constexpr bool Fused(TSoftFloat80 Zr, TSoftFloat80 Zi, const TSoftPassInput& Cr,
                              const TSoftPassInput& Ci, const TSoftPassInput& Bound) {
    return (Products(Zr, Zi).Checks | Cr.FixedCheck_ | Ci.FixedCheck_ | Bound.ThresholdCheck_) < 64;
  }

 private:
  friend class TSoftPassInput;
  using TWide = soft_float80_detail::TWide;
  using F = TSoftFloat80;

  // F = v * 2^120 holds the last significand bit of any exponent from FixedMinExp up.
  static constexpr std::int32_t FixedMinExp = -57;
  // The field of FixedMinExp; a field less FixedBase is the shift that places a significand in F.
  static constexpr std::uint32_t FixedBase = F::HeadBias + FixedMinExp;
  // Products are accepted with fields from FixedBase to FixedBase + ProductShifts - 1 (exponents
  // -57 to 5), the point's coordinates up to FixedBase + InputShifts - 1 (exponent 2).
  static constexpr std::uint32_t ProductShifts = 63;
  static constexpr std::uint32_t InputShifts = 60;

  // The product of two significands rounded to 64 bits, in F, with Field the sum of the factors'
  // fields less HeadBias on entry and the product's field on return. Only a product whose field
  // is accepted is placed right.
  static OSTRILO_SOFT_INLINE constexpr TWide FixedProduct(std::uint64_t x, std::uint64_t y,
                                                          std::uint32_t& Field) {
    F::TUnrounded p = F::MultiplyExact({x, Field}, {y, F::HeadBias});
    F::RoundToNearest(p.Hi, p.Lo, p.Head);
    Field = p.Head;
    return soft_escape_pass_detail::Placed(p.Hi, (p.Head - FixedBase) & 63);
  }

  // The three products of a pass in F, and their checks: below 64 only if every field was
  // accepted. A field less FixedBase, plus one in 64 bits, lies from 1 to 63 for an accepted field
  // and at 64 or above for any other, whose difference wraps or exceeds 62.
  struct TProducts {
    TWide A;
    TWide B;
    TWide P;
    std::uint64_t Checks;
  };

  static OSTRILO_SOFT_INLINE constexpr TProducts Products(F Zr, F Zi) {
    using namespace soft_escape_pass_detail;
    const std::uint32_t rField = Zr.Head_ & F::FieldMask;
    const std::uint32_t iField = Zi.Head_ & F::FieldMask;
    // The squares are positive; Zr + Zr is exact, one more in the exponent of the product.
    std::uint32_t aField = rField + rField - F::HeadBias;
    const TWide a = FixedProduct(Zr.Sig_, Zr.Sig_, aField);
    std::uint32_t bField = iField + iField - F::HeadBias;
    const TWide b = FixedProduct(Zi.Sig_, Zi.Sig_, bField);
    std::uint32_t pField = rField + 1 + iField - F::HeadBias;
    const std::uint64_t pSign = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(static_cast<std::int32_t>(Zr.Head_ ^ Zi.Head_)) >> 63);
    const TWide p = NegateWhere(FixedProduct(Zr.Sig_, Zi.Sig_, pField), pSign);
    const auto check = [](std::uint32_t Field) { return std::uint64_t{Field - FixedBase} + 1; };
    return {a, b, p, check(aField) | check(bField) | check(pField)};
  }

  // An exact sum in F rounded to its 64 leading bits, still in F. The magnitudes come below 64
  // (2^126 in F), so the leading bit is at most bit 125. Rounding to nearest with ties to even is
  // the same on a two's complement integer as on its magnitude, so the sign stays where it is;
  // the leading bit is read from the value's bits inverted where it is negative, which is its
  // magnitude less one, and so only a power of two, exact anyway, is rounded one place lower.
  static OSTRILO_SOFT_INLINE constexpr TWide RoundedInFixed(TWide v) {
    using namespace soft_escape_pass_detail;
    const std::uint64_t upper = v.Hi ^ SignMask(v);
    // 64 bits or fewer: already exact.
    if (upper == 0) [[unlikely]]
      return v;
    // The leading bit is bit 64 + top, so the last kept bit is bit top + 1: add one less than half
    // of it, and one more when it is set, then clear the bits below it.
    const int top = TopIndex(upper);
    const std::uint64_t half = std::uint64_t{1} << top;
    const std::uint64_t add = (half - 1) + (((v.Lo >> top) >> 1) & 1);
    const std::uint64_t lo = v.Lo + add;
    return {v.Hi + (lo < add), lo & (0 - (half << 1))};
  }

  // An exact sum in F below 2^127 in magnitude, rounded to a number.
  static OSTRILO_SOFT_INLINE constexpr F FromFixed(TWide v) {
    using namespace soft_escape_pass_detail;
    const std::uint64_t sign = SignMask(v);
    const TWide m = NegateWhere(v, sign);
    if (m.Hi == 0) [[unlikely]]
      return FromSmallFixed(m.Lo, sign);
    // The leading bit at bit 64 + top of F is 2^(top - 56).
    const int top = TopIndex(m.Hi);
    TWide n{(m.Hi << (63 ^ top)) | ((m.Lo >> 1) >> top), m.Lo << (63 ^ top)};
    std::uint32_t head = F::HeadBias - 56 + static_cast<std::uint32_t>(top);
    F::RoundToNearest(n.Hi, n.Lo, head);
    return {n.Hi, (static_cast<std::uint32_t>(sign) & F::SignBit) | head};
  }

  // A magnitude below 2^64 in F: exact in 64 bits, or zero, which a cancellation makes +0.
  static constexpr F FromSmallFixed(std::uint64_t Magnitude, std::uint64_t Sign) {
    if (Magnitude == 0) return {};
    const int lz = soft_float80_detail::LeadingZeros(Magnitude);
    return F::Make(Magnitude << lz, 63 - lz - 120, Sign != 0);
  }

  // The next z and the escape test by the operators, for the passes the fused form does not take.
  OSTRILO_SOFT_COLD static F NextRealByOperators(F Zr, F Zi, F Cr);
  OSTRILO_SOFT_COLD static F NextImaginaryByOperators(F Zr, F Zi, F Ci);
  OSTRILO_SOFT_COLD static bool FiresByOperators(F Zr, F Zi, F Bound);
  // Whether z is +0 + +0i, as at the start of every orbit (a field and sign of zero).
  static bool AtStart(F Zr, F Zi);
};

constexpr TSoftPassInput::TSoftPassInput(TSoftFloat80 Value) : Value_(Value) {
  using namespace soft_escape_pass_detail;
  using F = TSoftFloat80;
  using P = TSoftEscapePass;
  const std::uint32_t field = Value.Head_ & F::FieldMask;
  const std::uint64_t sig = Value.Sig_;
  const std::uint32_t shift = field - P::FixedBase;
  if (field == F::ZeroField) {
    FixedCheck_ = 0;
  } else if (shift < P::InputShifts) {
    Fixed_ = NegateWhere(Placed(sig, shift), 0 - std::uint64_t{Value.Negative()});
    FixedCheck_ = 0;
  }
  // A positive bound with an exponent from -55 to 5: its predecessor lies half a step below it,
  // or a quarter when it is a power of two; the midpoint between them is an integer in F.
  if (!Value.Negative() && shift - 2 < P::ProductShifts - 2) {
    const std::uint32_t halfStep = shift - 2 + (sig != F::TopBit);
    const TWide midpoint = Difference(Placed(sig, shift), {0, std::uint64_t{1} << halfStep});
    // A sum at the midpoint rounds to the even one of the two, which is the bound when its
    // significand is even.
    Threshold_ = Sum(midpoint, {0, sig & 1});
    ThresholdCheck_ = 0;
  }
}

OSTRILO_SOFT_INLINE constexpr bool TSoftEscapePass::Run(TSoftFloat80& Zr, TSoftFloat80& Zi,
                                                        const TSoftPassInput& Cr,
                                                        const TSoftPassInput& Ci,
                                                        const TSoftPassInput& Bound) {
  using namespace soft_escape_pass_detail;
  const auto [a, b, p, productChecks] = Products(Zr, Zi);
  // Below 64 only if every product and every input is accepted.
  const std::uint64_t checks =
      productChecks | Cr.FixedCheck_ | Ci.FixedCheck_ | Bound.ThresholdCheck_;
  const F zr = FromFixed(Sum(RoundedInFixed(Difference(a, b)), Cr.Fixed_));
  const F zi = FromFixed(Sum(p, Ci.Fixed_));
  const bool fires = !Below(Sum(a, b), Bound.Threshold_);
  if (checks >= 64) [[unlikely]] {
    const F r = Zr;
    const F i = Zi;
    Zr = NextRealByOperators(r, i, Cr.Value_);
    Zi = NextImaginaryByOperators(r, i, Ci.Value_);
    return FiresByOperators(r, i, Bound.Value_);
  }
  Zr = zr;
  Zi = zi;
  return fires;
}
