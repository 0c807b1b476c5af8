// The software type's fused pass of the escape-time iteration against the same pass done by the
// software type's operators one at a time, on every target, and against the x87 unit where there
// is one: chosen states where rounding or the fused form's window is delicate, and families of
// random ones.
#include "core/soft_escape_pass.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/escape_step.h"
#include "core/float_env.h"
#include "tests/support/random_operands.h"
#include "tests/support/test_names.h"
#include "tests/support/x87_bits.h"

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TPassCase {
  const char* Name;
  TBits80 Zr, Zi;         // the state the pass starts from
  TBits80 Cr, Ci, Bound;  // the point and the escape bound
  bool Fused;             // whether the fused form takes the pass, rather than the operators
};

namespace {

using float80_bits::Bias;
using float80_bits::Negative;
using float80_bits::TopBit;

// The number sig * 2^(Exp - 63), sig having its leading bit at the top.
constexpr TBits80 Number(std::int32_t Exp, std::uint64_t Sig, bool Neg = false) {
  return {static_cast<std::uint16_t>((Neg ? Negative : 0) | (Exp + Bias)), Sig};
}

// A power of two.
constexpr TBits80 Two(std::int32_t Exp, bool Neg = false) {
  return Number(Exp, TopBit, Neg);
}

TBits80 Double(double Value) {
  return TSoftFloat80(Value).Bits();
}

constexpr TBits80 PlusZero{0, 0};
constexpr TBits80 MinusZero{Negative, 0};
constexpr TBits80 Infinity{0x7FFF, TopBit};
constexpr TBits80 QuietNan{0x7FFF, 0xC000000000000001};
constexpr TBits80 SignallingNan{0x7FFF, 0x8000000000000001};
constexpr TBits80 SmallestDenormal{0, 1};
const TBits80 Four = Double(4);

// The states of the ties and of the bound were found by an exact search over sparse or random
// significands; the x87 and the operators decide what the pass must give, the names only say
// what each was chosen to exercise. A square whose exact value lies halfway between two numbers
// always rounds down, to an even significand: its dropped bits are a quarter of a unit times an
// odd square, so the kept bit above them is clear.
const TPassCase PassCases[] = {
    // Ties, each broken to the even neighbour, in every rounded operation.
    {"square_tie", Number(-2, 0x8100000080000000), Number(0, 0x8000000000000400),
     Double(-0x1.0000002200000p-1), Double(0x1.0000000000020p-3), Four, true},
    {"product_tie_down", Number(-1, 0xa000000000000000), Number(-2, 0x800000000000000a, true),
     Double(-0x1.0020004000000p-2), Double(-0x1.0000008800000p-3), Four, true},
    {"product_tie_up", Number(-1, 0x8002008000000000), Number(-2, 0x8000000011800000),
     Double(-0x1.0000004000000p-1), Double(-0x1.0000000008000p-2), Four, true},
    {"difference_of_squares_tie_down", Number(-1, 0x8000000000000003),
     Number(-2, 0x8000000140000000), Double(-1), Double(0x1.0000000000400p+0), Four, true},
    {"difference_of_squares_tie_up", Number(-1, 0x9000000200010000, true),
     Number(-2, 0x8100000100020000), Double(-1), Double(-0x1.0000000000002p+0), Four, true},
    {"next_real_tie_down", Number(-2, 0x8000000080000000), Number(-2, 0x8000000000000002, true),
     Double(-0x1.0000000080000p-1), Double(0x1.0000004004000p-2), Four, true},
    {"next_real_and_imaginary_tie_up", Number(0, 0x8000120000080000),
     Number(-1, 0x8000200000040000), Double(0x1.0000000000002p-1), Double(1), Four, true},
    {"next_imaginary_tie_down", Number(-2, 0x9000000001000040, true),
     Number(-2, 0x8000000000000004), Double(0x1.1000000000020p-1), Double(-0x1.0000000000040p-2),
     Four, true},
    // Roundings that carry into the next binade: the product to exactly 4, the next Zr to 1.
    {"product_carries_to_a_power_of_two", Number(0, 0x951752072a61ba27),
     Number(0, 0xdbc8fbbcbde5c099), Double(0.25), Double(-0.5), Four, true},
    {"next_real_carries_to_a_power_of_two", Number(-2, 0xa8dbd25e63b229f1),
     Number(-2, 0xa8dbd25e63b229f2), Double(1), Double(0.125), Four, true},
    // The escape test around the bound: the rounded sum a + b against it.
    {"squares_add_up_to_the_bound", Number(0, 0xcdf7a2066b797ed4), Number(0, 0x9807f82f48347835),
     Double(0.5), Double(0.5), Four, true},
    {"sum_at_the_midpoint_rounds_up_to_the_bound", Number(0, 0xb1b4fc0718369e60),
     Number(0, 0xb845acec9d436428), Double(0.5), Double(0.5), Four, true},
    {"sum_just_below_the_midpoint", Number(0, 0xe70c376c0b9d7900), Number(-1, 0xdc7b18ab43e476d6),
     Double(0.5), Double(0.5), Four, true},
    {"sum_just_above_the_midpoint", Number(0, 0xf64e0e84374b5772), Number(-1, 0x8b91b868c4e93d5a),
     Double(0.5), Double(0.5), Four, true},
    // An odd bound takes a sum at the midpoint below it down to its even neighbour; an even one
    // takes it up; below a power of two the numbers are twice as dense.
    {"odd_bound_keeps_the_midpoint_below", Number(0, 0xc67b3894dcb6c9fb),
     Number(-1, 0xc58e82cfd2fcbafe), Double(0.5), Double(0.5), Number(1, 0xC000000000000001), true},
    {"even_bound_takes_the_midpoint_up", Number(0, 0x9f3aeece6a13a03a),
     Number(0, 0x9a43e1e778dfb180), Double(0.5), Double(0.5), Number(1, 0xC000000000000002), true},
    {"power_of_two_bound_midpoint", Number(0, 0x9e40971644621842), Number(-1, 0xafc662cde60b723a),
     Double(0.5), Double(0.5), Two(1), true},
    // Cancellation: equal squares leave +0 + c; a product equal to -c leaves +0; nearly equal
    // squares or a sum nearly cancelling c leave a few bits far below the others.
    {"squares_cancel", Double(0.75), Double(-0.75), Double(0.3), Double(0.1), Four, true},
    {"squares_cancel_and_c_is_zero", Double(0.75), Double(0.75), PlusZero, MinusZero, Four, true},
    {"product_cancels_c", Double(0.5), Double(-0.25), Double(0.3), Double(0.25), Four, true},
    {"squares_nearly_cancel", Number(0, 0x8000010000000000), Number(0, 0x8000010000000001),
     Double(-0.5), Double(0.5), Four, true},
    {"next_real_nearly_cancels", Number(0, 0x8000000000000001), Double(0.5), Double(-0.75),
     Double(0.5), Four, true},
    {"next_imaginary_nearly_cancels", Number(-1, 0x8000000000000001), Double(0.5), Double(0.5),
     Double(-0.5), Four, true},
    {"negative_zero_point", Double(0.3), Double(-0.2), MinusZero, MinusZero, Four, true},
    // The window of the fused form: squares and products with exponents -57 to 5, the point's
    // coordinates zero or with exponents -57 to 2, bounds positive with exponents -55 to 5.
    {"square_at_the_lowest_exponent", Number(-29, 0xC000000000000000), Double(1), Double(0.5),
     Double(0.5), Four, true},
    {"square_below_the_window", Two(-29), Double(1), Double(0.5), Double(0.5), Four, false},
    {"square_at_the_highest_exponent", Double(6), Double(-0.5), Double(0.5), Double(0.5), Four,
     true},
    {"square_above_the_window", Double(8.5), Double(0.5), Double(0.5), Double(0.5), Four, false},
    {"product_alone_above_the_window", Double(7.5), Double(7.5), Double(0.5), Double(0.5), Four,
     false},
    {"point_at_the_highest_exponent", Double(0.5), Double(0.5), Double(-7.9), Double(7.9), Four,
     true},
    {"point_above_the_window", Double(0.5), Double(0.5), Double(8), Double(0.5), Four, false},
    {"point_at_the_lowest_exponent", Double(0.5), Double(0.5), Two(-57), Two(-57, true), Four,
     true},
    {"point_below_the_window", Double(0.5), Double(0.5), Double(0.5), Two(-58), Four, false},
    {"lowest_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Two(-55), true},
    {"bound_below_the_window", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Two(-56), false},
    {"highest_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Double(63), true},
    {"bound_above_the_window", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Double(64),
     false},
    {"negative_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Double(-1), false},
    {"zero_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), PlusZero, false},
    // Everything else goes to the operators: the start of every orbit, zeros and negative zeros,
    // infinities, NaN, denormals, and squares that overflow.
    {"orbit_start", PlusZero, PlusZero, Double(-0.75), Double(0.1), Four, false},
    {"orbit_start_at_negative_zero", PlusZero, PlusZero, MinusZero, MinusZero, Four, false},
    {"orbit_start_at_a_nan", PlusZero, PlusZero, QuietNan, Double(0.1), Four, false},
    {"real_axis", Double(-0.5), PlusZero, Double(-0.75), PlusZero, Four, false},
    {"negative_zero_imaginary_z", Double(-0.5), MinusZero, Double(-0.75), MinusZero, Four, false},
    {"infinite_z", Infinity, Double(0.5), Double(0.5), Double(0.5), Four, false},
    {"quiet_nan_z", Double(0.5), QuietNan, Double(0.5), Double(0.5), Four, false},
    {"signalling_nan_point", Double(0.5), Double(0.5), SignallingNan, Double(0.5), Four, false},
    {"nan_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), QuietNan, false},
    {"infinite_bound", Double(0.5), Double(0.5), Double(0.5), Double(0.5), Infinity, false},
    {"denormal_z", SmallestDenormal, Double(0.5), Double(0.5), Double(0.5), Four, false},
    {"denormal_point", Double(0.5), Double(0.5), SmallestDenormal, Double(0.5), Four, false},
    {"squares_overflow", Two(9000), Two(9000, true), Double(0.5), Double(0.5), Four, false},
    {"product_underflows", Two(-9000), Two(-7000), Double(0.5), Double(0.5), Four, false},
};

// The state after a pass, and whether its escape test fired.
struct TAfter {
  TBits80 Zr;
  TBits80 Zi;
  bool Fires;
  friend bool operator==(const TAfter&, const TAfter&) = default;
};

std::string Text(const TAfter& After) {
  return Hex(After.Zr) + ", " + Hex(After.Zi) + (After.Fires ? ", fires" : ", does not fire");
}

TSoftFloat80 Soft(TBits80 Bits) {
  return TSoftFloat80::FromBits(Bits);
}

TAfter Fused(const TPassCase& Case) {
  TSoftFloat80 zr = Soft(Case.Zr);
  TSoftFloat80 zi = Soft(Case.Zi);
  const bool fires =
      TSoftEscapePass::Run(zr, zi, TSoftPassInput(Soft(Case.Cr)), TSoftPassInput(Soft(Case.Ci)),
                           TSoftPassInput(Soft(Case.Bound)));
  return {zr.Bits(), zi.Bits(), fires};
}

// The pass as EscapeStep writes it, by the software type's operators.
TAfter ByOperators(const TPassCase& Case) {
  const TSoftFloat80 zr = Soft(Case.Zr);
  const TSoftFloat80 zi = Soft(Case.Zi);
  const TSoftFloat80 a = zr * zr;
  const TSoftFloat80 b = zi * zi;
  const TSoftFloat80 nextZi = (zr + zr) * zi + Soft(Case.Ci);
  const TSoftFloat80 nextZr = (a - b) + Soft(Case.Cr);
  return {nextZr.Bits(), nextZi.Bits(), a + b >= Soft(Case.Bound)};
}

bool IsFused(const TPassCase& Case) {
  return TSoftEscapePass::Fused(Soft(Case.Zr), Soft(Case.Zi), TSoftPassInput(Soft(Case.Cr)),
                                TSoftPassInput(Soft(Case.Ci)), TSoftPassInput(Soft(Case.Bound)));
}

#if LDBL_MANT_DIG == 64
TAfter ByX87(const TPassCase& Case) {
  long double zr = Opaque(Native(Case.Zr));
  long double zi = Opaque(Native(Case.Zi));
  const bool fires = EscapeStep(zr, zi, Opaque(Native(Case.Cr)), Opaque(Native(Case.Ci)),
                                Opaque(Native(Case.Bound)));
  return {BitsOf(zr), BitsOf(zi), fires};
}
#endif

class SoftEscapePassCase : public testing::TestWithParam<TPassCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(SoftEscapePassCase, TakesTheFormItWasChosenFor) {
  EXPECT_EQ(IsFused(GetParam()), GetParam().Fused);
}

TEST_P(SoftEscapePassCase, MatchesTheOperators) {
  const TAfter fused = Fused(GetParam());
  const TAfter operators = ByOperators(GetParam());
  EXPECT_EQ(fused, operators) << Text(fused) << " against " << Text(operators);
}

TEST_P(SoftEscapePassCase, MatchesX87) {
#if LDBL_MANT_DIG == 64
  const TAfter fused = Fused(GetParam());
  const TAfter x87 = ByX87(GetParam());
  EXPECT_EQ(fused, x87) << Text(fused) << " against " << Text(x87);
#else
  GTEST_SKIP() << "long double is not the x87 double-extended format on this target";
#endif
}

INSTANTIATE_TEST_SUITE_P(States, SoftEscapePassCase, testing::ValuesIn(PassCases), CaseName());

// Special values, and numbers far beyond the iteration's range.
TBits80 Special(TRandomOperands& r) {
  switch (r.Between(0, 7)) {
    case 0:
      return r.Finite(-16000, -60);
    case 1:
      return r.Finite(7, 16000);
    default:
      return r.Special();
  }
}

struct TStateFamily {
  const char* Name;
  std::function<TPassCase(TRandomOperands&)> Make;
};

const std::vector<TStateFamily>& StateFamilies() {
  static const std::vector<TStateFamily> families = {
      // Where orbits spend their passes: |z| below 2, c within the picture.
      {"orbit range",
       [](TRandomOperands& r) {
         return TPassCase{"",
                          r.Finite(-30, 1),
                          r.Finite(-30, 1),
                          r.Coordinate(-30, 1),
                          r.Coordinate(-30, 1),
                          Four,
                          true};
       }},
      // Exponents a few places apart: alignments, ties and carries in every sum.
      {"close exponents",
       [](TRandomOperands& r) {
         const std::int32_t e = r.Between(-6, 1);
         return TPassCase{"",
                          r.Finite(e - 2, e),
                          r.Finite(e - 2, e),
                          r.Coordinate(2 * e - 3, 2 * e + 1),
                          r.Coordinate(2 * e - 3, 2 * e + 1),
                          Four,
                          true};
       }},
      // Nearly equal squares, and a point nearly cancelling the squares or the product.
      {"cancellation",
       [](TRandomOperands& r) {
         TPassCase c{"", r.Finite(-3, 1), {}, {}, {}, Four, true};
         c.Zi = c.Zr;
         c.Zi.Significand += static_cast<std::uint64_t>(r.Between(-300, 300));
         if (!(c.Zi.Significand & TopBit)) c.Zi.Significand = c.Zr.Significand;
         if (r.Coin()) c.Zi.SignExponent ^= Negative;
         const TSoftFloat80 zr = Soft(c.Zr);
         const TSoftFloat80 zi = Soft(c.Zi);
         // -(a - b) and -2 zr zi, rounded to doubles, and moved by a few units.
         const double d = static_cast<double>(zr * zr - zi * zi);
         const double p = static_cast<double>((zr + zr) * zi);
         c.Cr = Double(r.Coin() ? -d : r.Between(-3, 3) * 0x1p-50);
         c.Ci = Double(-p * (1 + r.Between(-2, 2) * 0x1p-52));
         return c;
       }},
      // |z|^2 within a few units of the bound, or of a random bound in the window.
      {"near the bound",
       [](TRandomOperands& r) {
         TPassCase c{"", r.Finite(-2, 0), {}, r.Coordinate(-4, 1), r.Coordinate(-4, 1), Four, true};
         if (r.Coin()) c.Bound = Number(r.Between(-55, 5), r.Significand());
         const TSoftFloat80 zr = Soft(c.Zr);
         const double rest = static_cast<double>(Soft(c.Bound) - zr * zr);
         c.Zi = Double(rest > 0 ? std::sqrt(rest) : 0.5);
         c.Zi.Significand ^= r.Word() & 0x7FF;
         return c;
       }},
      // One input at an edge of the fused form's window, or just beyond it.
      {"window edges",
       [](TRandomOperands& r) {
         TPassCase c{
             "",  r.Finite(-3, 0), r.Finite(-3, 0), r.Coordinate(-3, 0), r.Coordinate(-3, 0), Four,
             true};
         const auto either = [&r](std::int32_t Low, std::int32_t High) {
           return r.Coin() ? r.Between(Low, Low + 1) : r.Between(High, High + 1);
         };
         switch (r.Between(0, 4)) {
           case 0:
             c.Zr = r.Finite(either(-29, 2), either(-29, 2));
             break;
           case 1:
             c.Zi = r.Finite(either(-29, 2), either(-29, 2));
             break;
           case 2:
             // Squares inside, their product at the top or beyond.
             c.Zr = r.Finite(2, 2);
             c.Zi = r.Finite(2, 2);
             break;
           case 3:
             (r.Coin() ? c.Cr : c.Ci) = r.Coordinate(either(-58, 2), either(-58, 2));
             break;
           default:
             c.Bound = Number(either(-56, 5), r.Significand());
             break;
         }
         return c;
       }},
      // Special values anywhere.
      {"special values",
       [](TRandomOperands& r) {
         TPassCase c{
             "",  r.Finite(-3, 1), r.Finite(-3, 1), r.Coordinate(-3, 1), r.Coordinate(-3, 1), Four,
             true};
         TBits80* slots[] = {&c.Zr, &c.Zi, &c.Cr, &c.Ci, &c.Bound};
         for (int n = r.Between(1, 3); n > 0; --n) *slots[r.Between(0, 4)] = Special(r);
         return c;
       }},
  };
  return families;
}

TEST(SoftEscapePass, RandomStatesMatchTheOperatorsAndX87) {
  SetFloatEnvironment();
  TRandomOperands states(0x5EED5EED);
  constexpr int PerFamily = 200000;
  for (const TStateFamily& family : StateFamilies()) {
    int fused = 0;
    int mismatches = 0;
    std::string first;
    for (int i = 0; i < PerFamily; ++i) {
      const TPassCase c = family.Make(states);
      fused += IsFused(c);
      const TAfter soft = Fused(c);
      const TAfter operators = ByOperators(c);
      bool same = soft == operators;
      std::string expected = Text(operators);
#if LDBL_MANT_DIG == 64
      const TAfter x87 = ByX87(c);
      same = same && soft == x87;
      expected += " (x87 " + Text(x87) + ")";
#endif
      if (!same && ++mismatches <= 3) {
        first += "\n  " + Hex(c.Zr) + " " + Hex(c.Zi) + " c " + Hex(c.Cr) + " " + Hex(c.Ci) +
                 " bound " + Hex(c.Bound) + ": " + Text(soft) + " against " + expected;
      }
    }
    EXPECT_EQ(mismatches, 0) << family.Name << first;
    // Every family but the special values lies mostly inside the window, which is what it tests.
    if (std::string(family.Name) != "special values") {
      EXPECT_GT(fused, PerFamily / 4) << family.Name;
    }
  }
}

#if defined(__SIZEOF_INT128__)
using TU128 = unsigned __int128;

TU128 Joined(soft_float80_detail::TWide a) {
  return (TU128{a.Hi} << 64) | a.Lo;
}

// The operations on two words that the fused pass uses, against the compiler's 128-bit integers.
TEST(SoftEscapePass, WideOperationsMatchTheCompilers) {
  using namespace soft_escape_pass_detail;
  TRandomOperands states(0xF1);
  int mismatches = 0;
  for (int i = 0; i < 1000000; ++i) {
    // Words with runs of ones and zeros at the ends now and then, where carries and borrows run.
    const auto word = [&] {
      const std::uint64_t w = states.Word();
      switch (states.Between(0, 3)) {
        case 0:
          return w >> states.Between(0, 63);
        case 1:
          return ~(w >> states.Between(0, 63));
        default:
          return w;
      }
    };
    const TWide a{word(), word()};
    const TWide b = i % 4 == 0 ? a : TWide{word(), word()};
    const std::uint32_t shift = static_cast<std::uint32_t>(i & 63);
    const std::uint64_t mask = states.Coin() ? ~std::uint64_t{0} : 0;
    mismatches += Joined(Sum(a, b)) != Joined(a) + Joined(b);
    mismatches += Joined(Difference(a, b)) != Joined(a) - Joined(b);
    mismatches += Joined(NegateWhere(a, mask)) != (mask ? 0 - Joined(a) : Joined(a));
    mismatches += SignMask(a) != (a.Hi >> 63 ? ~std::uint64_t{0} : 0);
    mismatches += BelowPortable(a, b) != (Joined(a) < Joined(b));
    mismatches += Below(a, b) != (Joined(a) < Joined(b));
    mismatches += Joined(Placed(a.Lo, shift)) != TU128{a.Lo} << shift;
    if (a.Lo != 0) mismatches += TopIndex(a.Lo) != 63 - __builtin_clzll(a.Lo);
  }
  EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
