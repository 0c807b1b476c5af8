// Compares the software double-extended type with the x87 unit bit for bit: every operation on
// millions of operands, and whole escape-time orbits and pixel mappings.
#include "core/soft_float80.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/escape_orbit.h"
#include "core/float_env.h"
#include "core/region.h"
#include "tests/support/random_operands.h"
#include "tests/support/test_names.h"
#include "tests/support/x87_bits.h"

#if LDBL_MANT_DIG == 64

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TBinaryCase {
  const char* Name;
  long double (*Native)(long double, long double);
  TSoftFloat80 (*Soft)(TSoftFloat80, TSoftFloat80);
  int PairsPerFamily;
};

namespace {

using soft_float80_detail::TWide;

using float80_bits::Bias;
using float80_bits::MaxExp;
using float80_bits::MinExp;
using float80_bits::TopBit;

// Counts disagreements and keeps the first few for the failure message.
struct TMismatches {
  std::int64_t Compared = 0;
  std::int64_t Count = 0;
  std::string First;
  void Check(bool Same, const std::string& Case) {
    ++Compared;
    if (Same) return;
    if (++Count <= 5) First += "\n  " + Case;
  }
};

std::int32_t ExponentOf(TBits80 b) {
  const std::int32_t field = b.SignExponent & 0x7FFF;
  if (field != 0) return field - Bias;
  return b.Significand == 0 ? MinExp : MinExp - (__builtin_clzll(b.Significand));
}

struct TPairFamily {
  const char* Name;
  std::function<std::pair<TBits80, TBits80>(TRandomOperands&)> Make;
};

// The pairs every binary operation is tried on; each family is drawn equally often.
const std::vector<TPairFamily>& PairFamilies() {
  static const std::vector<TPairFamily> families = {
      // What the escape-time iteration can reach from finite doubles.
      {"iteration range",
       [](TRandomOperands& r) {
         return std::pair{r.Finite(-4500, 2100), r.Finite(-4500, 2100)};
       }},
      // Exponents a few places apart: alignment, carries, ties and the sticky bit in sums.
      {"close exponents",
       [](TRandomOperands& r) {
         const TBits80 a = r.Finite(-300, 300);
         return std::pair{a, r.WithExponent(ExponentOf(a) - r.Between(-3, 140), r.Significand())};
       }},
      // Nearly equal magnitudes: subtraction cancels most or all of the significand.
      {"cancellation",
       [](TRandomOperands& r) {
         const TBits80 a = r.Finite(-300, 300);
         TBits80 b = a;
         b.Significand += static_cast<std::uint64_t>(r.Between(-300, 300));
         if (!(b.Significand & TopBit)) b.Significand = a.Significand;
         if (r.Coin()) b.SignExponent ^= 0x8000;
         if (r.Between(0, 3) == 0) b.SignExponent += r.Coin() ? 1 : -1;
         return std::pair{a, b};
       }},
      // Around the bottom of the normal range: denormal operands and results, gradual underflow.
      {"denormal range",
       [](TRandomOperands& r) {
         return std::pair{r.Finite(MinExp - 70, MinExp + 70), r.Finite(MinExp - 70, MinExp + 70)};
       }},
      // Exponents whose sum or difference falls near either end of the range, so that products and
      // quotients underflow to denormals or zero, or overflow to infinity.
      {"range edges of products",
       [](TRandomOperands& r) {
         const auto half = [&r] {
           const std::int32_t e = r.Between(8100, 8300);
           return r.Coin() ? e : -e;
         };
         return std::pair{r.Finite(half(), half()), r.Finite(half(), half())};
       }},
      // The top of the range: sums overflow to infinity.
      {"overflow",
       [](TRandomOperands& r) {
         return std::pair{r.Finite(MaxExp - 70, MaxExp), r.Finite(MaxExp - 70, MaxExp)};
       }},
      {"whole format",
       [](TRandomOperands& r) {
         return std::pair{r.Any(), r.Any()};
       }},
      // Zeros, infinities and NaNs against each other and against numbers.
      {"special values",
       [](TRandomOperands& r) {
         const TBits80 a = r.Special();
         TBits80 b = r.Coin() ? r.Special() : r.Any();
         // The same value, or the same with the other sign: NaNs that differ only in sign.
         if (r.Between(0, 2) == 0)
           b = {static_cast<std::uint16_t>(a.SignExponent ^ (r.Coin() << 15)), a.Significand};
         return r.Coin() ? std::pair{a, b} : std::pair{b, a};
       }},
  };
  return families;
}

// Division is not inlined and runs bit by bit, so it gets fewer pairs.
const TBinaryCase BinaryCases[] = {
    {"add", [](long double a, long double b) { return a + b; },
     [](TSoftFloat80 a, TSoftFloat80 b) { return a + b; }, 600000},
    {"subtract", [](long double a, long double b) { return a - b; },
     [](TSoftFloat80 a, TSoftFloat80 b) { return a - b; }, 600000},
    {"multiply", [](long double a, long double b) { return a * b; },
     [](TSoftFloat80 a, TSoftFloat80 b) { return a * b; }, 600000},
    {"divide", [](long double a, long double b) { return a / b; },
     [](TSoftFloat80 a, TSoftFloat80 b) { return a / b; }, 150000},
};

class SoftFloat80Arithmetic : public testing::TestWithParam<TBinaryCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(SoftFloat80Arithmetic, MatchesX87BitForBit) {
  const TBinaryCase& op = GetParam();
  TRandomOperands operands(0x5EED0000 + op.PairsPerFamily + op.Name[0]);
  TMismatches mismatches;
  for (const TPairFamily& family : PairFamilies()) {
    for (int i = 0; i < op.PairsPerFamily; ++i) {
      const auto [a, b] = family.Make(operands);
      const TBits80 expected = BitsOf(op.Native(Opaque(Native(a)), Opaque(Native(b))));
      const TBits80 actual = op.Soft(TSoftFloat80::FromBits(a), TSoftFloat80::FromBits(b)).Bits();
      mismatches.Check(expected == actual, std::string(family.Name) + ": " + Hex(a) + " " +
                                               op.Name + " " + Hex(b) + " gives " + Hex(actual) +
                                               ", x87 " + Hex(expected));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
  RecordProperty("operand_pairs", std::to_string(mismatches.Compared));
}

INSTANTIATE_TEST_SUITE_P(Operations, SoftFloat80Arithmetic, testing::ValuesIn(BinaryCases),
                         CaseName());

TEST(SoftFloat80, ComparisonsAndNegationMatchX87) {
  TRandomOperands operands(0xC0);
  TMismatches mismatches;
  for (const TPairFamily& family : PairFamilies()) {
    for (int i = 0; i < 400000; ++i) {
      auto [a, b] = family.Make(operands);
      // Equal values, and zeros of opposite sign, must meet often enough to matter.
      if (i % 8 == 0) b = a;
      if (i % 8 == 1) b = {static_cast<std::uint16_t>(a.SignExponent ^ 0x8000), a.Significand};
      const long double x = Opaque(Native(a));
      const long double y = Opaque(Native(b));
      const TSoftFloat80 s = TSoftFloat80::FromBits(a);
      const TSoftFloat80 t = TSoftFloat80::FromBits(b);
      const unsigned expected =
          (x == y) | (x != y) << 1 | (x < y) << 2 | (x <= y) << 3 | (x > y) << 4 | (x >= y) << 5;
      const unsigned actual =
          (s == t) | (s != t) << 1 | (s < t) << 2 | (s <= t) << 3 | (s > t) << 4 | (s >= t) << 5;
      mismatches.Check(expected == actual, std::string(family.Name) + ": " + Hex(a) + " vs " +
                                               Hex(b) + " gives " + std::to_string(actual) +
                                               ", x87 " + std::to_string(expected));
      mismatches.Check(BitsOf(-x) == (-s).Bits(), "negation of " + Hex(a));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
}

std::uint64_t DoubleBits(double d) {
  return std::bit_cast<std::uint64_t>(d);
}

TEST(SoftFloat80, NarrowingToDoubleMatchesX87) {
  TRandomOperands operands(0xD0);
  TMismatches mismatches;
  // Where double rounding is delicate: its normal range, its denormals down to the point where
  // everything rounds to zero, and beyond its largest value; then anything at all.
  const std::function<TBits80(TRandomOperands&)> families[] = {
      [](TRandomOperands& r) { return r.Finite(-1022, 1023); },
      [](TRandomOperands& r) { return r.Finite(-1140, -1015); },
      [](TRandomOperands& r) { return r.Finite(1020, 1030); },
      [](TRandomOperands& r) {
        // The eleven bits a normal double drops, set to exactly half a unit or just around it.
        TBits80 b = r.Finite(-1100, 1024);
        b.Significand = (b.Significand & ~std::uint64_t{0x7FF}) | (0x400 + r.Between(-1, 1));
        return b;
      },
      [](TRandomOperands& r) { return r.Any(); },
  };
  for (const auto& family : families) {
    for (int i = 0; i < 500000; ++i) {
      const TBits80 a = family(operands);
      const std::uint64_t expected = DoubleBits(static_cast<double>(Opaque(Native(a))));
      const std::uint64_t actual = DoubleBits(static_cast<double>(TSoftFloat80::FromBits(a)));
      mismatches.Check(expected == actual, "narrowing " + Hex(a) + " gives " +
                                               std::to_string(actual) + ", x87 " +
                                               std::to_string(expected));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
}

TEST(SoftFloat80, WideningMatchesX87) {
  TRandomOperands operands(0xE0);
  TMismatches mismatches;
  for (int i = 0; i < 1000000; ++i) {
    // Any double pattern, then one with the exponent field of a denormal, infinity or NaN.
    std::uint64_t pattern = operands.Word();
    if (i % 2) pattern &= ~(std::uint64_t{0x7FF} << 52);
    if (i % 4 == 3) pattern |= std::uint64_t{0x7FF} << 52;
    const double d = std::bit_cast<double>(pattern);
    mismatches.Check(BitsOf(static_cast<long double>(Opaque(d))) == TSoftFloat80(d).Bits(),
                     "widening double " + std::to_string(pattern));
  }
  const std::int32_t edges[] = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, 400, -400};
  for (int i = 0; i < 1000000; ++i) {
    const std::int32_t n = i < 8 ? edges[i] : static_cast<std::int32_t>(operands.Word());
    mismatches.Check(BitsOf(static_cast<long double>(Opaque(n))) == TSoftFloat80(n).Bits(),
                     "widening int32 " + std::to_string(n));
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
}

// Where the compiler has no 128-bit integers or no count of leading zeros, these stand in.
TEST(SoftFloat80, PortablePrimitivesMatchTheCompilers) {
  TRandomOperands operands(0xF0);
  TMismatches mismatches;
  for (int i = 0; i < 1000000; ++i) {
    const std::uint64_t a = i < 4 ? ~std::uint64_t{0} >> (32 * (i & 1)) : operands.Word();
    const std::uint64_t b = i < 4 ? ~std::uint64_t{0} >> (32 * (i >> 1)) : operands.Word();
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    const TWide w = soft_float80_detail::WideMulPortable(a, b);
    mismatches.Check(
        w.Hi == static_cast<std::uint64_t>(p >> 64) && w.Lo == static_cast<std::uint64_t>(p),
        std::to_string(a) + " * " + std::to_string(b));
    // Every position of the leading one, with random bits below it.
    const std::uint64_t x = (TopBit >> (i & 63)) | (a >> (i & 63) >> 1);
    mismatches.Check(soft_float80_detail::LeadingZerosPortable(x) == __builtin_clzll(x),
                     "leading zeros of " + std::to_string(x));
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
}

// The pixel mapping of region.cpp over the number type.
template <class T>
std::pair<double, double> Mapped(const TRegion& Region, std::int32_t Column, std::int32_t Row) {
  const T step = PixelStep;
  const double x = static_cast<double>((T(Column) * T(Region.Size)) * step + T(Region.X));
  const double fromBottom = static_cast<double>(std::int64_t{PictureSize} - Row);
  const double y = static_cast<double>((T(fromBottom) * T(Region.Size)) * step + T(Region.Y));
  return {x, y};
}

struct TPointFamily {
  const char* Name;
  std::int32_t IterLimit;
  std::function<std::pair<double, double>(TRandomOperands&)> Make;
};

double Uniform(TRandomOperands& r, double Lo, double Hi) {
  return Lo + (Hi - Lo) * static_cast<double>(r.Word() >> 11) * 0x1p-53;
}

// A double of either sign with a random significand and a binary exponent in Lo..Hi, denormals
// included where Lo goes below -1022.
double Scaled(TRandomOperands& r, int Lo, int Hi) {
  const double unit = 1.0 + static_cast<double>(r.Word() >> 12) * 0x1p-52;
  const double d = std::ldexp(unit, r.Between(Lo, Hi));
  return r.Coin() ? d : -d;
}

TEST(SoftFloat80, OrbitsMatchX87) {
  SetFloatEnvironment();
  // Small windows on the boundary of the set, where orbits are long and the last bit decides.
  const double windows[][3] = {{-0.7436439, 0.1318259, 1e-6}, {0.2825, 0.0100, 1e-4},
                               {-1.9408, 0.0, 1e-6},          {-0.7500, 0.1000, 1e-3},
                               {-0.1011, 0.9563, 1e-5},       {-1.2500, 0.0000, 1e-2}};
  const TPointFamily families[] = {
      {"default region", 1000,
       [](TRandomOperands& r) {
         return std::pair{Uniform(r, -2.5, 1.5), Uniform(r, -2.0, 2.0)};
       }},
      {"boundary windows", 4000,
       [&windows](TRandomOperands& r) {
         const double* w = windows[r.Between(0, 5)];
         return std::pair{w[0] + Uniform(r, -w[2], w[2]), w[1] + Uniform(r, -w[2], w[2])};
       }},
      {"real axis", 2000,
       [](TRandomOperands& r) {
         return std::pair{Uniform(r, -2.0, 0.25), 0.0};
       }},
      // Tiny points: squares and products far below the double range, and double denormals.
      {"tiny points", 50,
       [](TRandomOperands& r) {
         return std::pair{r.Coin() ? Scaled(r, -1074, -600) : 0.0, Scaled(r, -1074, -600)};
       }},
      // Huge points: squares far above the double range before the escape test fires.
      {"huge points", 10,
       [](TRandomOperands& r) {
         return std::pair{Scaled(r, -20, 1023), Scaled(r, 500, 1023)};
       }},
  };
  TRandomOperands operands(0x0B);
  TMismatches mismatches;
  for (const TPointFamily& family : families) {
    for (int i = 0; i < 3000; ++i) {
      const auto [x, y] = family.Make(operands);
      const TOrbitEnd<long double> native = EscapeOrbit<long double>(x, y, family.IterLimit);
      const TOrbitEnd<TSoftFloat80> soft = EscapeOrbit<TSoftFloat80>(x, y, family.IterLimit);
      mismatches.Check(
          native.Count == soft.Count && native.Escaped == soft.Escaped &&
              BitsOf(native.Zr) == soft.Zr.Bits() && BitsOf(native.Zi) == soft.Zi.Bits(),
          std::string(family.Name) + ": (" + std::to_string(x) + ", " + std::to_string(y) +
              ") count " + std::to_string(soft.Count) + ", x87 " + std::to_string(native.Count));
    }
  }
  // The mapping, over regions of every size the selection can make and pointer positions beyond
  // the picture.
  for (int i = 0; i < 200000; ++i) {
    const double size = std::ldexp(1.0 + Uniform(operands, 0, 1), operands.Between(-1070, 3));
    const TRegion region{Uniform(operands, -2.5, 1.5), Uniform(operands, -2.0, 2.0), size};
    const std::int32_t column = operands.Between(-2000, 2000);
    const std::int32_t row = operands.Between(-2000, 2000);
    mismatches.Check(
        Mapped<long double>(region, column, row) == Mapped<TSoftFloat80>(region, column, row),
        "mapping of column " + std::to_string(column) + ", row " + std::to_string(row));
  }
  EXPECT_EQ(mismatches.Count, 0) << mismatches.First;
}

}  // namespace

#else

TEST(SoftFloat80, NeedsTheX87ToCompareWith) {
  GTEST_SKIP() << "long double is not the x87 double-extended format on this target";
}

#endif
