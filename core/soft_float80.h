// A double-extended number computed in software, rounding exactly as the x87 unit does at 64-bit
// precision; which type the program computes with is decided in extended.h, not here.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

// Every operation is inlined where it is used; the hot ones must not turn into calls inside the
// escape-time loop.
#if defined(__GNUC__)
#define OSTRILO_SOFT_INLINE __attribute__((always_inline)) inline
#define OSTRILO_SOFT_COLD __attribute__((cold))
#define OSTRILO_SOFT_UNPREDICTABLE(condition) __builtin_expect_with_probability((condition), 1, 0.5)
#else
#define OSTRILO_SOFT_INLINE inline
#define OSTRILO_SOFT_COLD
#define OSTRILO_SOFT_UNPREDICTABLE(condition) (condition)
#endif

namespace soft_float80_detail {

// A 128-bit unsigned integer as two words, so that the arithmetic also builds where the compiler
// has no 128-bit integer type (32-bit ARM, for one).
struct TWide {
  std::uint64_t Hi;
  std::uint64_t Lo;
};

// The full product of two words, by four 32-bit partial products.
constexpr TWide WideMulPortable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xFFFFFFFFu;
  const std::uint64_t aHi = a >> 32;
  const std::uint64_t bLo = b & 0xFFFFFFFFu;
  const std::uint64_t bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo;
  const std::uint64_t lh = aLo * bHi;
  const std::uint64_t hl = aHi * bLo;
  const std::uint64_t hh = aHi * bHi;
  // The middle column collects at most three 32-bit quantities, so it cannot overflow a word.
  const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
}

// The full product of two words; one instruction where the compiler has a 128-bit integer type.
OSTRILO_SOFT_INLINE constexpr TWide WideMul(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return WideMulPortable(a, b);
#endif
}

// The number of leading zero bits of a word that is not zero, by halving the search.
constexpr int LeadingZerosPortable(std::uint64_t x) {
  int n = 0;
  for (int width = 32; width > 0; width /= 2) {
    if (!(x >> (64 - width))) {
      x <<= width;
      n += width;
    }
  }
  return n;
}

// The number of leading zero bits of a word that is not zero; one instruction with GCC or Clang.
OSTRILO_SOFT_INLINE constexpr int LeadingZeros(std::uint64_t x) {
#if defined(__GNUC__)
  return __builtin_clzll(x);
#else
  return LeadingZerosPortable(x);
#endif
}

}  // namespace soft_float80_detail

// The 80-bit memory form of a double-extended number: sign and 15-bit biased exponent in one
// 16-bit field, and the 64-bit significand with its explicit integer bit.
struct TBits80 {
  std::uint16_t SignExponent;
  std::uint64_t Significand;
  friend bool operator==(const TBits80&, const TBits80&) = default;
};

// A number of the x87 double-extended format: every finite value, normal or denormal, both zeros,
// both infinities and NaN. The operations round to nearest with ties to even at 64 bits, as the
// x87 unit does with precision control at 64 bits and every exception masked, including its
// gradual underflow to denormals, its overflow to infinity and its choice of NaN.
//
// The iteration and the pixel mapping need far less than this. For finite double inputs their
// values stay below about 1e617, against a largest double-extended of about 1.2e4932; at the
// small end, products of the tiniest doubles are near 1e-647, far above the smallest normal at
// about 3.4e-4932, though cancellation in an orbit could in principle go lower. Rather than rest
// on an argument about which values an orbit can reach, the type produces underflow, overflow
// and the special values exactly as the x87 does, so the pictures match bit for bit whatever the
// orbit does.
//
// The value is kept unpacked, in two words so that the escape-time loop keeps its four numbers in
// registers: the significand with its leading bit at the top, and a head holding the sign in its
// top bit and, below it, the exponent of that leading bit plus HeadBias. Adding the heads of two
// factors and taking off HeadBias gives the product's sign and exponent at once. A denormal is
// kept normalised with an exponent below the normal range, so only rounding has to know the x87's
// denormal format. Zero, infinity and NaN have exponent fields so far from the normal range that
// a product involving one, or a sum whose larger operand is one, comes out with a field outside
// the range: products and sums check one range after rounding, and everything unusual (special
// operands, underflow, overflow) leaves the inlined path there.
class TSoftFloat80 {
 public:
  // Positive zero, where a default-initialised long double would be indeterminate.
  constexpr TSoftFloat80() = default;

  // Exact widening of a double, as the x87 load does (a signalling NaN loads as a quiet one).
  constexpr TSoftFloat80(double Value) { *this = FromDouble(Value); }

  // Exact widening of any integer of up to 64 bits, as the x87 integer load does.
  template <std::integral T>
  constexpr TSoftFloat80(T Value) {
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = Value < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(Value);
    if (negative) magnitude = 0 - magnitude;
    // An integer zero loads as +0.
    if (magnitude == 0) return;
    const int lz = soft_float80_detail::LeadingZeros(magnitude);
    *this = Make(magnitude << lz, 63 - lz, negative);
  }

  // A long double would silently pass through double here; the two types do not mix.
  TSoftFloat80(long double) = delete;

  // Rounds to the nearest double, ties to even, as the x87 store to a double does: values beyond
  // the double range become infinite, values below it double denormals or zero.
  explicit operator double() const;

  // The value of an 80-bit memory form. Encodings the x87 rejects as operands (an exponent with a
  // clear integer bit, or pseudo-infinities and pseudo-NaNs) read as the x87's default NaN.
  static constexpr TSoftFloat80 FromBits(TBits80 Bits);

  // The 80-bit memory form the x87 would store for this value.
  constexpr TBits80 Bits() const;

  friend constexpr TSoftFloat80 operator-(TSoftFloat80 a) { return {a.Sig_, a.Head_ ^ SignBit}; }
  friend OSTRILO_SOFT_INLINE constexpr TSoftFloat80 operator+(TSoftFloat80 a, TSoftFloat80 b) {
    return Add(a, b, 0);
  }
  friend OSTRILO_SOFT_INLINE constexpr TSoftFloat80 operator-(TSoftFloat80 a, TSoftFloat80 b) {
    return Add(a, b, SignBit);
  }
  friend OSTRILO_SOFT_INLINE constexpr TSoftFloat80 operator*(TSoftFloat80 a, TSoftFloat80 b) {
    return Multiply(a, b);
  }
  // Correctly rounded; the program divides once per picture, so this one is not inlined.
  friend TSoftFloat80 operator/(TSoftFloat80 a, TSoftFloat80 b) { return Divide(a, b); }

  TSoftFloat80& operator+=(TSoftFloat80 b) { return *this = *this + b; }
  TSoftFloat80& operator-=(TSoftFloat80 b) { return *this = *this - b; }
  TSoftFloat80& operator*=(TSoftFloat80 b) { return *this = *this * b; }
  TSoftFloat80& operator/=(TSoftFloat80 b) { return *this = *this / b; }

  // Comparisons as the x87 makes them: the two zeros are equal, and a NaN is unordered, so only
  // != holds for it.
  friend OSTRILO_SOFT_INLINE constexpr bool operator==(TSoftFloat80 a, TSoftFloat80 b) {
    return a.Sig_ == b.Sig_ && (a.Head_ == b.Head_ || a.Sig_ == 0) && a.Field() != NanField;
  }
  friend OSTRILO_SOFT_INLINE constexpr bool operator!=(TSoftFloat80 a, TSoftFloat80 b) {
    return !(a == b);
  }
  friend OSTRILO_SOFT_INLINE constexpr bool operator<(TSoftFloat80 a, TSoftFloat80 b) {
    return Less(a, b);
  }
  friend OSTRILO_SOFT_INLINE constexpr bool operator>(TSoftFloat80 a, TSoftFloat80 b) {
    return Less(b, a);
  }
  friend OSTRILO_SOFT_INLINE constexpr bool operator<=(TSoftFloat80 a, TSoftFloat80 b) {
    return LessOrEqual(a, b);
  }
  friend OSTRILO_SOFT_INLINE constexpr bool operator>=(TSoftFloat80 a, TSoftFloat80 b) {
    return LessOrEqual(b, a);
  }

 private:
  // The fused pass of the escape-time iteration (soft_escape_pass.h) works on the parts.
  friend class TSoftPassInput;
  friend class TSoftEscapePass;

  // The exponents of the leading significand bit of the smallest and the largest normal.
  static constexpr std::int32_t MinExp = -16382;
  static constexpr std::int32_t MaxExp = 16383;
  // The head: sign bit, and the exponent plus HeadBias in the 31 bits below it. The sum of two
  // normal fields, less HeadBias, neither borrows from nor carries into the sign bit.
  static constexpr std::uint32_t SignBit = 0x80000000u;
  static constexpr std::uint32_t FieldMask = 0x7FFFFFFFu;
  static constexpr std::uint32_t HeadBias = 0x20000000u;
  static constexpr std::uint32_t MinField = HeadBias + MinExp;
  static constexpr std::uint32_t MaxField = HeadBias + MaxExp;
  // Fields of the special values. Modulo 2^31, the sum of two fields less HeadBias (plus up to two
  // carries) lies outside MinField..MaxField whenever either field is special: zero with anything,
  // infinity or NaN with anything. Zero is below every other field, so in a sum it is only ever
  // the smaller operand, and infinity and NaN are above the range, so a sum led by one of them
  // leaves it as well.
  static constexpr std::uint32_t ZeroField = 0;
  static constexpr std::uint32_t InfField = 0x50000000u;
  static constexpr std::uint32_t NanField = 0x50000001u;
  // The bias of the 80-bit memory form, and its exponent field of infinity and NaN.
  static constexpr std::int32_t FormatBias = 16383;
  static constexpr std::uint16_t FormatSpecial = 0x7FFF;
  static constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

  constexpr TSoftFloat80(std::uint64_t Sig, std::uint32_t Head) : Sig_(Sig), Head_(Head) {}

  static constexpr std::uint32_t SignOf(bool Neg) { return Neg ? SignBit : 0; }
  static constexpr TSoftFloat80 Make(std::uint64_t Sig, std::int32_t Exp, bool Neg) {
    return {Sig,
            SignOf(Neg) | static_cast<std::uint32_t>(Exp + static_cast<std::int32_t>(HeadBias))};
  }
  static constexpr TSoftFloat80 Zero(bool Neg) { return {0, SignOf(Neg) | ZeroField}; }
  static constexpr TSoftFloat80 Infinity(bool Neg) { return {TopBit, SignOf(Neg) | InfField}; }
  // The x87's default NaN ("real indefinite"), the result of an invalid operation.
  static constexpr TSoftFloat80 Indefinite() { return {TopBit | QuietBit, SignBit | NanField}; }

  constexpr std::uint32_t Field() const { return Head_ & FieldMask; }
  constexpr bool Negative() const { return (Head_ >> 31) != 0; }
  constexpr std::int32_t Exp() const {
    return static_cast<std::int32_t>(Field()) - static_cast<std::int32_t>(HeadBias);
  }

  static constexpr TSoftFloat80 FromDouble(double Value);

  // True when a head's exponent, after rounding, lies outside the normal range, so that the result
  // is special, denormal or overflowed and has to be redone by the out-of-line path.
  static OSTRILO_SOFT_INLINE constexpr bool OutsideNormalRange(std::uint32_t Head) {
    return (Head & FieldMask) - MinField > MaxField - MinField;
  }

  // Rounds a significand of 128 bits (Hi:Lo, leading bit at the top of Hi) to its upper 64 bits,
  // to nearest with ties to even; a carry out of the top raises the exponent in Head.
  static OSTRILO_SOFT_INLINE constexpr void RoundToNearest(std::uint64_t& Hi, std::uint64_t Lo,
                                                           std::uint32_t& Head) {
    // Lo above one half rounds up, and so does exactly one half when Hi is odd. One comparison
    // does both, and no branch: the direction is a coin toss in the iteration.
    const bool up = Lo > TopBit - (Hi & 1);
    Hi += up;
    // Hi had its top bit set, so it is zero now only if the carry ran out of the top, which takes
    // 64 ones in a row and is rare enough for a branch.
    if (Hi == 0) [[unlikely]] {
      Hi = TopBit;
      ++Head;
    }
  }

  // An exact or sticky result before rounding: Hi:Lo with its leading bit at the top of Hi, and
  // the head of that leading bit. Zero marks the exact cancellation of a difference, which is +0;
  // Head is then the exponent field of the larger operand, so that the caller can tell an
  // infinity less itself from a true cancellation.
  struct TUnrounded {
    std::uint64_t Hi;
    std::uint64_t Lo;
    std::uint32_t Head;
    bool Zero;
  };

  // The product of two numbers that are neither zero, infinite nor NaN (for those only the
  // exponent field comes out outside the normal range, which the callers check).
  static OSTRILO_SOFT_INLINE constexpr TUnrounded MultiplyExact(TSoftFloat80 a, TSoftFloat80 b) {
    const soft_float80_detail::TWide p = soft_float80_detail::WideMul(a.Sig_, b.Sig_);
    // Two significands in [2^63, 2^64) give a product in [2^126, 2^128): move its leading bit to
    // the top when it is one place short.
    const std::uint64_t top = p.Hi >> 63;
    const std::uint64_t shift = 1 - top;
    return {(p.Hi << shift) | ((p.Lo >> 63) & shift), p.Lo << shift,
            a.Head_ + b.Head_ - HeadBias + static_cast<std::uint32_t>(top), false};
  }

  static OSTRILO_SOFT_INLINE constexpr TSoftFloat80 Multiply(TSoftFloat80 a, TSoftFloat80 b) {
    TUnrounded p = MultiplyExact(a, b);
    RoundToNearest(p.Hi, p.Lo, p.Head);
    if (OutsideNormalRange(p.Head)) [[unlikely]]
      return MultiplySlow(a, b);
    return {p.Hi, p.Head};
  }

  // a + b, or a - b when NegateB is the sign bit, exact or with a sticky bit: the operand of
  // smaller magnitude is shifted right to the exponent of the larger one and added to or taken
  // from it as the signs say.
  static OSTRILO_SOFT_INLINE constexpr TUnrounded AddExact(TSoftFloat80 a, TSoftFloat80 b,
                                                           std::uint32_t NegateB) {
    // Order the operands by magnitude; in the iteration either order is as likely as the other,
    // and the compiler is told so.
    std::uint64_t largeSig = a.Sig_;
    std::uint64_t smallSig = b.Sig_;
    std::uint32_t largeHead = a.Head_;
    std::uint32_t smallHead = b.Head_ ^ NegateB;
    const std::uint32_t aField = largeHead & FieldMask;
    const std::uint32_t bField = smallHead & FieldMask;
    const bool swap = (aField < bField) | ((aField == bField) & (a.Sig_ < b.Sig_));
    if (OSTRILO_SOFT_UNPREDICTABLE(swap)) {
      largeSig = b.Sig_;
      smallSig = a.Sig_;
      largeHead = smallHead;
      smallHead = a.Head_;
    }
    const std::uint32_t largeField = largeHead & FieldMask;
    const std::uint32_t largeSign = largeHead & SignBit;
    const std::uint32_t d = largeField - (smallHead & FieldMask);
    // Shifts beyond 126 places leave no more of the smaller operand than 126 does, for rounding.
    const std::uint32_t far = d < 126 ? d : 126;

    if (!((largeHead ^ smallHead) & SignBit)) {
      // A sum. The larger significand fills the upper word, the smaller one is shifted right by d
      // into both words. Beyond a shift of 64 places the smaller operand has nothing on the
      // rounding position, so the sum rounds down to the larger one whatever was shifted out, and
      // no sticky bit is needed.
      std::uint64_t sHi;
      std::uint64_t sLo;
      if (d < 64) [[likely]] {
        sHi = smallSig >> d;
        sLo = (smallSig << 1) << (63 - d);
      } else {
        sHi = 0;
        sLo = smallSig >> (far - 64);
      }
      // A carry out of the upper word moves everything one place down. It needs d < 64, where the
      // lowest bit of the lower word is still clear, so that nothing is lost there.
      const std::uint64_t hi = largeSig + sHi;
      const std::uint64_t carry = hi < largeSig;
      const std::uint64_t carryMask = 0 - carry;
      return {(hi >> carry) | (carry << 63), (sLo >> carry) | ((hi << 63) & carryMask),
              largeHead + static_cast<std::uint32_t>(carry), false};
    }

    // A difference. The significands sit one bit below the top of the 128-bit word, the smaller
    // shifted right by d; bits shifted out of the word are kept as one sticky bit at the bottom,
    // far below the rounding position, which is all that rounding needs of them.
    std::uint64_t sHi;
    std::uint64_t sLo;
    if (d < 64) [[likely]] {
      sHi = (smallSig >> 1) >> d;
      sLo = smallSig << (63 - d);
    } else {
      sHi = 0;
      sLo = (smallSig >> (far - 63)) | ((smallSig << (127 - far)) != 0);
    }
    const std::uint64_t lLo = largeSig << 63;
    std::uint64_t lo = lLo - sLo;
    std::uint64_t hi = (largeSig >> 1) - sHi - (lLo < sLo);
    if ((hi | lo) == 0) [[unlikely]] {
      // Exact cancellation gives +0 under rounding to nearest.
      return {0, 0, largeField, true};
    }
    // Move the leading bit to the top of Hi. The difference loses many places only when the
    // exponents differ by one or less, and then it is exact.
    if (hi != 0) [[likely]] {
      const int lz = soft_float80_detail::LeadingZeros(hi);
      return {(hi << lz) | ((lo >> 1) >> (63 - lz)), lo << lz,
              largeSign | (largeField + 1 - static_cast<std::uint32_t>(lz)), false};
    }
    const int lz = soft_float80_detail::LeadingZeros(lo);
    return {lo << lz, 0, largeSign | (largeField + 1 - 64 - static_cast<std::uint32_t>(lz)), false};
  }

  static OSTRILO_SOFT_INLINE constexpr TSoftFloat80 Add(TSoftFloat80 a, TSoftFloat80 b,
                                                        std::uint32_t NegateB) {
    TUnrounded s = AddExact(a, b, NegateB);
    if (s.Zero) [[unlikely]] {
      // An infinity less itself, or a NaN less itself, is not a cancellation.
      if ((s.Head & FieldMask) > MaxField) return AddSlow(a, b, NegateB);
      return {};
    }
    // Two zeros of the same sign come out with a zero significand, which rounding takes for a
    // carry; the field it then has lies outside the range, so they take the out-of-line path too.
    RoundToNearest(s.Hi, s.Lo, s.Head);
    if (OutsideNormalRange(s.Head)) [[unlikely]]
      return AddSlow(a, b, NegateB);
    return {s.Hi, s.Head};
  }

  static OSTRILO_SOFT_INLINE constexpr bool MagnitudeLess(TSoftFloat80 a, TSoftFloat80 b) {
    const std::uint32_t aField = a.Field();
    const std::uint32_t bField = b.Field();
    return (aField < bField) | ((aField == bField) & (a.Sig_ < b.Sig_));
  }

  // Of two numbers with different signs the negative one is the smaller, unless both are zeros;
  // of two with the same sign the magnitudes decide, in reverse for negative ones.
  static OSTRILO_SOFT_INLINE constexpr bool Less(TSoftFloat80 a, TSoftFloat80 b) {
    if (a.Field() == NanField || b.Field() == NanField) return false;
    if ((a.Head_ ^ b.Head_) & SignBit) return a.Negative() && (a.Sig_ | b.Sig_) != 0;
    return a.Negative() ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
  }
  static OSTRILO_SOFT_INLINE constexpr bool LessOrEqual(TSoftFloat80 a, TSoftFloat80 b) {
    if (a.Field() == NanField || b.Field() == NanField) return false;
    if ((a.Head_ ^ b.Head_) & SignBit) return a.Negative() || (a.Sig_ | b.Sig_) == 0;
    return a.Negative() ? !MagnitudeLess(a, b) : !MagnitudeLess(b, a);
  }

  // The out-of-line paths: special operands, results outside the normal range, and division.
  OSTRILO_SOFT_COLD static TSoftFloat80 MultiplySlow(TSoftFloat80 a, TSoftFloat80 b);
  OSTRILO_SOFT_COLD static TSoftFloat80 AddSlow(TSoftFloat80 a, TSoftFloat80 b,
                                                std::uint32_t NegateB);
  static TSoftFloat80 Divide(TSoftFloat80 a, TSoftFloat80 b);
  static TSoftFloat80 RoundPack(TUnrounded Value);
  static TSoftFloat80 PropagateNan(TSoftFloat80 a, TSoftFloat80 b);

  // The significand with its leading bit at the top; 0 for zero, the top bit alone for infinity.
  std::uint64_t Sig_ = 0;
  // The sign bit, and the exponent of the leading significand bit plus HeadBias, or one of the
  // fields of the special values.
  std::uint32_t Head_ = SignOf(false) | ZeroField;
};

constexpr TSoftFloat80 TSoftFloat80::FromDouble(double Value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(Value);
  const bool neg = (bits >> 63) != 0;
  const std::int32_t field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {
    if (fraction == 0) return Infinity(neg);
    return {TopBit | QuietBit | (fraction << 11), SignOf(neg) | NanField};
  }
  if (field == 0) {
    if (fraction == 0) return Zero(neg);
    // A double denormal is a normal number in the wider exponent range.
    const int lz = soft_float80_detail::LeadingZeros(fraction);
    return Make(fraction << lz, -1074 + 63 - lz, neg);
  }
  return Make(TopBit | (fraction << 11), field - 1023, neg);
}

constexpr TSoftFloat80 TSoftFloat80::FromBits(TBits80 Bits) {
  const bool neg = (Bits.SignExponent >> 15) != 0;
  const std::int32_t field = Bits.SignExponent & FormatSpecial;
  const std::uint64_t sig = Bits.Significand;
  if (field == FormatSpecial) {
    if (!(sig & TopBit)) return Indefinite();
    if (sig == TopBit) return Infinity(neg);
    return {sig, SignOf(neg) | NanField};
  }
  if (field == 0) {
    if (sig == 0) return Zero(neg);
    // A denormal, or a pseudo-denormal with its integer bit set: sig * 2^(MinExp - 63) either way.
    const int lz = soft_float80_detail::LeadingZeros(sig);
    return Make(sig << lz, MinExp - lz, neg);
  }
  if (!(sig & TopBit)) return Indefinite();
  return Make(sig, field - FormatBias, neg);
}

constexpr TBits80 TSoftFloat80::Bits() const {
  const std::uint16_t sign = Negative() ? 0x8000 : 0;
  const std::uint32_t field = Field();
  if (field == ZeroField) return {sign, 0};
  if (field >= InfField) return {static_cast<std::uint16_t>(sign | FormatSpecial), Sig_};
  const std::int32_t exp = Exp();
  if (exp < MinExp) return {sign, Sig_ >> (MinExp - exp)};
  return {static_cast<std::uint16_t>(sign | (exp + FormatBias)), Sig_};
}
