// Random 80-bit operands for the tests of the software double-extended type, drawn where rounding
// is most easily got wrong; a seed gives the same operands on every run.
#pragma once

#include <cstdint>
#include <random>

#include "core/soft_float80.h"

namespace float80_bits {
constexpr std::int32_t Bias = 16383;
constexpr std::int32_t MinExp = 1 - Bias;       // leading-bit exponent of the smallest normal
constexpr std::int32_t MaxExp = 0x7FFE - Bias;  // and of the largest
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;
constexpr std::uint16_t Negative = 0x8000;
}  // namespace float80_bits

class TRandomOperands {
 public:
  explicit TRandomOperands(std::uint64_t Seed) : Rng_(Seed) {}

  std::uint64_t Word() { return Rng_(); }
  std::int32_t Between(std::int32_t Lo, std::int32_t Hi) {
    return std::uniform_int_distribution<std::int32_t>(Lo, Hi)(Rng_);
  }
  bool Coin() { return Rng_() & 1; }

  // A significand with its integer bit set: random, sparse (a few bits set, so that products and
  // sums are often exact or exactly halfway), or within a few units of a power of two.
  std::uint64_t Significand() {
    using float80_bits::TopBit;
    switch (Between(0, 5)) {
      case 0:
      case 1:
        return TopBit | Word();
      case 2: {
        std::uint64_t s = TopBit;
        for (int n = Between(0, 3); n > 0; --n) s |= std::uint64_t{1} << Between(0, 62);
        return s;
      }
      case 3:
        return TopBit | (Word() & 0xFF);
      case 4:
        return ~(Word() & 0xFF);
      default:
        return TopBit | (Word() >> Between(1, 63)) | (Word() << Between(1, 63));
    }
  }

  // A finite non-zero number of either sign whose leading bit has an unbiased exponent in Lo..Hi;
  // below MinExp it is an x87 denormal.
  TBits80 Finite(std::int32_t Lo, std::int32_t Hi) {
    const std::int32_t exp = Between(Lo, Hi);
    return WithExponent(exp, Significand());
  }

  TBits80 WithExponent(std::int32_t Exp, std::uint64_t Sig) {
    using namespace float80_bits;
    const std::uint16_t sign = Coin() ? Negative : 0;
    if (Exp < MinExp) {
      const std::int32_t shift = MinExp - Exp;
      const std::uint64_t denormal = shift < 64 ? Sig >> shift : 0;
      return {sign, denormal != 0 ? denormal : 1};
    }
    if (Exp > MaxExp) Exp = MaxExp;
    return {static_cast<std::uint16_t>(sign | (Exp + Bias)), Sig};
  }

  // A double, as the point's coordinates are: a finite number as above, cut to 53 bits.
  TBits80 Coordinate(std::int32_t Lo, std::int32_t Hi) {
    TBits80 b = Finite(Lo, Hi);
    b.Significand &= ~std::uint64_t{0x7FF};
    return b;
  }

  // Of either sign: zeros, infinities, quiet and signalling NaNs with random payloads, the largest
  // number, the smallest normal and denormal numbers, and random denormals.
  TBits80 Special() {
    using namespace float80_bits;
    const std::uint16_t sign = Coin() ? Negative : 0;
    const std::uint16_t top = sign | 0x7FFF;
    switch (Between(0, 7)) {
      case 0:
        return {sign, 0};
      case 1:
        return {top, TopBit};
      case 2:
        return {top, TopBit | (std::uint64_t{1} << 62) | (Word() >> 2)};
      case 3:
        return {top, TopBit | (Word() >> 2) | 1};
      case 4:
        return {static_cast<std::uint16_t>(sign | 0x7FFE), ~std::uint64_t{0}};
      case 5:
        return {sign, 1};
      case 6:
        return {sign, Word() >> Between(1, 63)};
      default:
        return {static_cast<std::uint16_t>(sign | 1), TopBit};
    }
  }

  // Any canonical encoding: every exponent field, and now and then a special value.
  TBits80 Any() {
    using namespace float80_bits;
    if (Between(0, 15) == 0) return Special();
    return Finite(MinExp - 63, MaxExp);
  }

 private:
  std::mt19937_64 Rng_;
};
