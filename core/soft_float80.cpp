#include "core/soft_float80.h"

#include <bit>

namespace {

// Shifts the 128-bit word Hi:Lo right by Shift places and sets its lowest bit when any bit that
// fell out was set, so that rounding still sees that the value lies above the truncated one.
void ShiftRightSticky(std::uint64_t& Hi, std::uint64_t& Lo, std::uint64_t Shift) {
  if (Shift == 0) return;
  if (Shift < 64) {
    const bool sticky = (Lo << (64 - Shift)) != 0;
    Lo = (Lo >> Shift) | (Hi << (64 - Shift)) | sticky;
    Hi >>= Shift;
  } else if (Shift == 64) {
    Lo = Hi | (Lo != 0);
    Hi = 0;
  } else if (Shift < 128) {
    const bool sticky = ((Hi << (128 - Shift)) | Lo) != 0;
    Lo = (Hi >> (Shift - 64)) | sticky;
    Hi = 0;
  } else {
    Lo = (Hi | Lo) != 0;
    Hi = 0;
  }
}

// True when the integer part Hi of a fixed-point number Hi.Lo is to be rounded up to nearest, ties
// to even.
bool RoundsUp(std::uint64_t Hi, std::uint64_t Lo) {
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  return Lo > half || (Lo == half && (Hi & 1));
}

}  // namespace

TSoftFloat80 TSoftFloat80::RoundPack(TUnrounded Value) {
  const bool neg = (Value.Head & SignBit) != 0;
  std::int32_t exp =
      static_cast<std::int32_t>(Value.Head & FieldMask) - static_cast<std::int32_t>(HeadBias);
  if (exp >= MinExp) {
    RoundToNearest(Value.Hi, Value.Lo, Value.Head);
    // With overflow masked and rounding to nearest, the x87 delivers an infinity.
    if ((Value.Head & FieldMask) > MaxField) return Infinity(neg);
    return {Value.Hi, Value.Head};
  }
  // Below the normal range the x87 (underflow masked) rounds to the fixed step of its denormals,
  // 2^(MinExp - 63): shift the significand so that Hi counts whole steps, then round.
  ShiftRightSticky(Value.Hi, Value.Lo, static_cast<std::uint64_t>(MinExp - exp));
  const std::uint64_t steps = Value.Hi + RoundsUp(Value.Hi, Value.Lo);
  if (steps == 0) return Zero(neg);
  // Rounding may have carried up to 2^63 steps, the smallest normal, which this covers as well.
  const int lz = soft_float80_detail::LeadingZeros(steps);
  return Make(steps << lz, MinExp - lz, neg);
}

TSoftFloat80 TSoftFloat80::PropagateNan(TSoftFloat80 a, TSoftFloat80 b) {
  // The x87 prefers a quiet NaN to a signalling one, of two NaNs of the same kind the one with the
  // larger significand, and of two that differ only in sign the positive one; the NaN it returns
  // is always quiet.
  const bool aNan = a.Field() == NanField;
  const bool bNan = b.Field() == NanField;
  TSoftFloat80 result = aNan ? a : b;
  if (aNan && bNan) {
    const bool aQuiet = (a.Sig_ & QuietBit) != 0;
    const bool bQuiet = (b.Sig_ & QuietBit) != 0;
    if (aQuiet != bQuiet) {
      result = aQuiet ? a : b;
    } else {
      result = a.Sig_ > b.Sig_ || (a.Sig_ == b.Sig_ && !a.Negative()) ? a : b;
    }
  }
  result.Sig_ |= QuietBit;
  return result;
}

TSoftFloat80 TSoftFloat80::MultiplySlow(TSoftFloat80 a, TSoftFloat80 b) {
  if (a.Field() == NanField || b.Field() == NanField) return PropagateNan(a, b);
  const bool neg = a.Negative() != b.Negative();
  const bool anyZero = a.Field() == ZeroField || b.Field() == ZeroField;
  if (a.Field() == InfField || b.Field() == InfField) return anyZero ? Indefinite() : Infinity(neg);
  if (anyZero) return Zero(neg);
  return RoundPack(MultiplyExact(a, b));
}

TSoftFloat80 TSoftFloat80::AddSlow(TSoftFloat80 a, TSoftFloat80 b, std::uint32_t NegateB) {
  // A NaN comes back with its own sign, even as the subtrahend.
  if (a.Field() == NanField || b.Field() == NanField) return PropagateNan(a, b);
  const bool bNeg = ((b.Head_ ^ NegateB) & SignBit) != 0;
  if (a.Field() == InfField) {
    return b.Field() == InfField && a.Negative() != bNeg ? Indefinite() : a;
  }
  if (b.Field() == InfField) return Infinity(bNeg);
  // Two zeros give a zero that is negative only when both are.
  if (a.Field() == ZeroField && b.Field() == ZeroField) return Zero(a.Negative() && bNeg);
  const TUnrounded sum = AddExact(a, b, NegateB);
  if (sum.Zero) return Zero(false);
  return RoundPack(sum);
}

TSoftFloat80 TSoftFloat80::Divide(TSoftFloat80 a, TSoftFloat80 b) {
  if (a.Field() == NanField || b.Field() == NanField) return PropagateNan(a, b);
  const bool neg = a.Negative() != b.Negative();
  if (a.Field() == InfField) return b.Field() == InfField ? Indefinite() : Infinity(neg);
  if (b.Field() == InfField) return Zero(neg);
  if (b.Field() == ZeroField) return a.Field() == ZeroField ? Indefinite() : Infinity(neg);
  if (a.Field() == ZeroField) return Zero(neg);

  // Long division, one quotient bit at a time: q = floor(a.Sig_ * 2^66 / b.Sig_), which has 66 or
  // 67 bits since the ratio of the significands lies between 1/2 and 2, enough for 64 bits, the
  // rounding bit and one more; whether a remainder is left decides the sticky bit.
  std::uint64_t remainder = a.Sig_;
  std::uint64_t qHi = 0;
  std::uint64_t qLo = 0;
  for (int bit = 0; bit <= 66; ++bit) {
    // The remainder stays below b.Sig_, but doubling it may need a 65th bit.
    const bool over = bit > 0 && (remainder >> 63) != 0;
    if (bit > 0) remainder <<= 1;
    const bool one = over || remainder >= b.Sig_;
    if (one) remainder -= b.Sig_;
    qHi = (qHi << 1) | (qLo >> 63);
    qLo = (qLo << 1) | one;
  }
  // Move the leading bit of q (bit 65 or 66) to the top of the word; the value is
  // q * 2^(a.Exp() - b.Exp() - 66).
  const int lz = soft_float80_detail::LeadingZeros(qHi);
  const std::uint64_t hi = (qHi << lz) | (qLo >> (64 - lz));
  const std::uint64_t lo = (qLo << lz) | (remainder != 0);
  const std::int32_t exp = a.Exp() - b.Exp() - 66 + (127 - lz);
  return RoundPack({hi, lo, Make(0, exp, neg).Head_, false});
}

TSoftFloat80::operator double() const {
  const std::uint64_t sign = static_cast<std::uint64_t>(Negative()) << 63;
  constexpr std::uint64_t infinity = std::uint64_t{0x7FF} << 52;
  constexpr std::uint64_t fractionMask = (std::uint64_t{1} << 52) - 1;
  const std::int32_t exp = Exp();
  std::uint64_t bits;
  if (Field() == ZeroField) {
    bits = 0;
  } else if (Field() == NanField) {
    // The x87 keeps the upper bits of the payload and stores the NaN quiet.
    bits = infinity | (std::uint64_t{1} << 51) | ((Sig_ >> 11) & fractionMask);
  } else if (exp > 1023) {
    bits = infinity;
  } else if (exp >= -1022) {
    // 53 bits survive. The significand's leading bit lands on the lowest bit of the exponent
    // field and raises it by one, and a carry out of the rounding raises it once more, up to the
    // infinity pattern if need be.
    const std::uint64_t kept = Sig_ >> 11;
    bits = (static_cast<std::uint64_t>(exp + 1022) << 52) + kept + RoundsUp(kept, Sig_ << 53);
  } else {
    // A double denormal counts steps of 2^-1074; a carry into 2^52 steps gives the smallest
    // normal double, whose pattern is the same number.
    std::uint64_t steps = Sig_;
    std::uint64_t fraction = 0;
    ShiftRightSticky(steps, fraction, static_cast<std::uint64_t>(-1011 - exp));
    bits = steps + RoundsUp(steps, fraction);
  }
  return std::bit_cast<double>(sign | bits);
}
