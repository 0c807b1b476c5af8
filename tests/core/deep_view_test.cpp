// A deep view's numbers: decimal texts read exactly, the default precision at the edges of its
// 64-bit words, and which of today's views show blocks.
#include "core/deep/deep_view.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/deep/exact_decimal.h"
#include "tests/support/deep_oracle.h"

namespace {

// A rational that cleans up after itself.
struct TRational {
  TRational() { mpq_init(Q); }
  ~TRational() { mpq_clear(Q); }
  TRational(const TRational&) = delete;
  TRational& operator=(const TRational&) = delete;
  mpq_t Q;
};

// The exact decimal text of N * 2^-Shift: N * 5^Shift / 10^Shift.
std::string DyadicText(const mpz_t N, unsigned long Shift) {
  mpz_t m;
  mpz_init(m);
  mpz_ui_pow_ui(m, 5, Shift);
  mpz_mul(m, m, N);
  std::string digits(mpz_sizeinbase(m, 10) + 2, '\0');
  mpz_get_str(digits.data(), 10, m);
  digits.resize(std::char_traits<char>::length(digits.c_str()));
  mpz_clear(m);
  return digits + "e-" + std::to_string(Shift);
}

// 2^-Shift, and (2^Bits + Offset) * 2^-(Bits + Shift), i.e. 2^-Shift (1 + Offset 2^-Bits).
std::string PowerOfTwo(unsigned long Shift) {
  mpz_t one;
  mpz_init_set_ui(one, 1);
  const std::string text = DyadicText(one, Shift);
  mpz_clear(one);
  return text;
}
std::string NearPowerOfTwo(unsigned long Shift, unsigned long Bits, long Offset) {
  mpz_t n;
  mpz_init_set_ui(n, 1);
  mpz_mul_2exp(n, n, Bits);
  if (Offset >= 0)
    mpz_add_ui(n, n, static_cast<unsigned long>(Offset));
  else
    mpz_sub_ui(n, n, static_cast<unsigned long>(-Offset));
  const std::string text = DyadicText(n, Shift + Bits);
  mpz_clear(n);
  return text;
}

// ---- ReadExactDecimal ------------------------------------------------------------------------

struct TDecimalCase {
  std::string Text;
  std::string Value;  // as mpq_set_str reads it, worked out by hand
};

TEST(ReadExactDecimal, ReadsEveryFormExactly) {
  const std::string zeros300(300, '0');
  const std::vector<TDecimalCase> cases = {
      {"-0.75", "-3/4"},
      {".5", "1/2"},
      {"5.", "5"},
      {"+7", "7"},
      {"0", "0"},
      {"-0", "0"},
      {"-0.000e-7", "0"},
      {"00012.3400", "617/50"},
      {"1E3", "1000"},
      {"1e+3", "1000"},
      {"2.5e-1", "1/4"},
      {"-1e-20", "-1/100000000000000000000"},
      {"+1.5e-300", "3/2" + zeros300},
      {"15e299", "15" + zeros300.substr(1)},
      {"0.1", "1/10"},
      {"123456789012345678901234567890.5", "246913578024691357802469135781/2"},
      {"-3.0000000000000000000000000000000000000001",
       "-30000000000000000000000000000000000000001/10000000000000000000000000000000000000000"},
  };
  for (const TDecimalCase& c : cases) {
    TRational read, expected;
    // mpq_set_str does not reduce the fraction, and mpq_equal compares canonical forms only, so
    // the expected value is canonicalized before it is compared; ReadExactDecimal's result is
    // compared as is.
    ASSERT_EQ(mpq_set_str(expected.Q, c.Value.c_str(), 10), 0) << c.Value;
    mpq_canonicalize(expected.Q);
    ASSERT_TRUE(ReadExactDecimal(c.Text, read.Q)) << c.Text;
    EXPECT_TRUE(mpq_equal(read.Q, expected.Q))
        << c.Text << " read as " << mpq_get_str(nullptr, 10, read.Q);
  }
}

// Each text here breaks the grammar somewhere: no digit at all, a bare exponent mark, spaces, a
// second point or exponent, a sign doubled, words, hex, a comma, a non-ASCII digit or a trailing
// newline.
TEST(ReadExactDecimal, RefusesAnythingElseAndLeavesOutAlone) {
  const char* const refused[] = {
      "",     "-",   "+",     ".",     "-.",  "e5",       ".e5", "1e",   "1e+",   "1e-",
      "0x10", "1 ",  " 1",    "1.2.3", "--1", "+-1",      "inf", "nan",  "1,5",   "1e5.5",
      "1e1.", "1..", "1e5e5", "1e--5", "1f",  "\xd9\xa1", "1\n", "-inf", "0x1p3", "1e 5",
  };
  for (const char* text : refused) {
    TRational out;
    // Seeding out with 7/3 first shows that a refused text leaves out as it was, rather than
    // half-written or reset to zero.
    mpq_set_si(out.Q, 7, 3);
    EXPECT_FALSE(ReadExactDecimal(text, out.Q)) << '"' << text << '"';
    EXPECT_EQ(mpz_get_si(mpq_numref(out.Q)), 7) << text;
    EXPECT_EQ(mpz_get_si(mpq_denref(out.Q)), 3) << text;
  }
}

// Exponents far past MaxDecimalExponent either way are refused, however written, and an exponent
// too long for any integer type does not wrap around into an accepted one.
TEST(ReadExactDecimal, RefusesExponentsPastTheCap) {
  // MaxDecimalExponent bounds the written exponent's magnitude; the refused texts sit at twice it,
  // at 10^(cap+7) through a fractional mantissa, at 28-digit exponents, and at 2^64 + 1, which
  // wraps to 1 in a 64-bit unsigned.
  const std::string cap = std::to_string(MaxDecimalExponent);
  const std::string refused[] = {
      "1e" + std::to_string(2 * MaxDecimalExponent),
      "1e-" + std::to_string(2 * MaxDecimalExponent),
      "0.001e" + std::to_string(MaxDecimalExponent + 10),
      "1e99999999999999999999999999",
      "1e-99999999999999999999999999",
      "1e18446744073709551617",  // 2^64 + 1
  };
  for (const std::string& text : refused) {
    TRational out;
    EXPECT_FALSE(ReadExactDecimal(text, out.Q)) << text;
  }
  // Within it, by some way: read exactly.
  TRational read, expected;
  ASSERT_TRUE(ReadExactDecimal("3e-" + std::to_string(MaxDecimalExponent - 10), read.Q));
  // 3e-(cap-10) is 3 / 10^(cap-10); 3 shares no factor with a power of ten, so the hand-built
  // rational is already canonical.
  mpz_ui_pow_ui(mpq_denref(expected.Q), 10, static_cast<unsigned long>(MaxDecimalExponent - 10));
  mpz_set_ui(mpq_numref(expected.Q), 3);
  EXPECT_TRUE(mpq_equal(read.Q, expected.Q));
  // 2.5e(cap-10) is 25 * 10^(cap-11); the denominator must be set back to 1, since the previous
  // case left 10^(cap-10) there.
  ASSERT_TRUE(ReadExactDecimal("2.5e" + std::to_string(MaxDecimalExponent - 10), read.Q));
  mpz_ui_pow_ui(mpq_numref(expected.Q), 10, static_cast<unsigned long>(MaxDecimalExponent - 11));
  mpz_mul_ui(mpq_numref(expected.Q), mpq_numref(expected.Q), 25);
  mpz_set_ui(mpq_denref(expected.Q), 1);
  EXPECT_TRUE(mpq_equal(read.Q, expected.Q));
}

// Two readers written apart agree on random texts of the grammar, long ones included.
TEST(ReadExactDecimal, AgreesWithTheOraclesReader) {
  // A fixed seed keeps the 3000 texts the same on every run, so a failing text can be reproduced
  // from its message.
  std::mt19937_64 random(20261213);
  const auto below = [&](int n) { return int(random() % unsigned(n)); };
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int sign = below(3);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    // A quarter of the texts have no whole digits; every hundredth (i % 100 == 0) may get up to
    // 4999 whole digits, and with i % 100 == 1 the fraction may run as long.
    const int whole = below(4) == 0 ? 0 : below(i % 100 == 0 ? 5000 : 40);
    for (int k = 0; k < whole; ++k) text += char('0' + below(10));
    // With no whole digits the point is forced and the fraction gets at least one digit, so no
    // text is only a sign or a bare point, which the grammar refuses; the exponent, from
    // std::to_string, always has at least one digit.
    const bool point = whole == 0 || below(2) == 0;
    if (point) {
      text += '.';
      const int fraction = (whole == 0 ? 1 : 0) + below(i % 100 == 1 ? 5000 : 40);
      for (int k = 0; k < fraction; ++k) text += char('0' + below(10));
    }
    if (below(2) == 0) {
      text += below(2) == 0 ? 'e' : 'E';
      const int s = below(3);
      if (s == 1) text += '-';
      if (s == 2) text += '+';
      text += std::to_string(below(2000));
    }
    TRational core, oracle;
    // Every generated text is in the grammar, so both readers must accept it before their values
    // are compared.
    ASSERT_TRUE(OracleDecimal(text, oracle.Q)) << text;
    ASSERT_TRUE(ReadExactDecimal(text, core.Q)) << text;
    ASSERT_TRUE(mpq_equal(core.Q, oracle.Q)) << text;
  }
}

// ---- DefaultPrecision ------------------------------------------------------------------------

struct TPrecisionCase {
  // Why carries the hand working for each case and is printed when a check fails.
  const char* Why;
  std::string X, Y, Side;
  std::int32_t Width, Height;
  std::int64_t Bits;  // worked out by hand from the formula, as each Why says
};

// An empty result stops the remaining cases of this call, since ASSERT returns from the helper.
void ExpectPrecisions(const std::vector<TPrecisionCase>& Cases) {
  for (const TPrecisionCase& c : Cases) {
    const std::optional<std::int64_t> bits = DefaultPrecision(c.X, c.Y, c.Side, c.Width, c.Height);
    ASSERT_TRUE(bits.has_value()) << c.Why;
    EXPECT_EQ(*bits, c.Bits) << c.Why;
  }
}

// As the Why texts work it, the expected bits are ceil(log2(W * max / SIDE)) + 32, rounded up to a
// multiple of 64, where max never drops below 1; e.g. the default view gives 400 * 2.5 / 4 = 250,
// 8 + 32 = 40, rounded up to 64.
TEST(DefaultPrecision, FollowsTheFormulaToTheBit) {
  // A SIDE of 2^-96 on one pixel puts the ratio at 2^96 when max is 1, so any part of max just
  // past 1 adds a bit: 97 + 32 = 129, rounded to 192.
  const std::string side96 = PowerOfTwo(96);
  const std::vector<TPrecisionCase> cases = {
      {"default view: 400 * 2.5 / 4 = 250, 8 bits + 32 -> 64", "-2.5", "-2", "4", 400, 400, 64},
      {"|X| past 1: just above 2^96, 97 + 32 -> 192", "-1.0000001", "0.25", side96, 1, 1, 192},
      {"|Y| past 1", "0.5", "-1.0000001", side96, 1, 1, 192},
      {"X + SIDE past 1 though X is not", NearPowerOfTwo(0, 97, -1), "0.25", side96, 1, 1, 192},
      {"top edge Y + SIDE * H / W = 1 + 2^-77", "0", NearPowerOfTwo(0, 77, -1), side96, 1, 1 << 20,
       192},
      {"ratio 2^32 / (1 - 2^-60), just above 2^32: 33 + 32 -> 128", "0", "0",
       NearPowerOfTwo(32, 60, -1), 1, 1, 128},
      {"ratio 2^32 / (1 + 2^-60), just below: 64", "0", "0", NearPowerOfTwo(32, 60, 1), 1, 1, 64},
      {"W = 2^20 + 1 on SIDE 2^-12: above 2^32, 128", "0", "0", PowerOfTwo(12), (1 << 20) + 1, 1,
       128},
      {"16e1000: 4 + 1000 log2 10 = 3325.93, 3326 + 32 = 3358 -> 3392", "-0.75", "0", "1e-1000", 16,
       12, 3392},
      {"16e40000: 4 + 132877.12, 132882 + 32 = 132914 -> 132928, past MaxPrecision", "-0.75", "0",
       "1e-40000", 16, 12, 132928},
      {"a large X: 16 * 1e6 / 1e-10 = 1.6e17, 57.15 -> 58 + 32 = 90 -> 128", "-1e6", "0", "1e-10",
       16, 16, 128},
  };
  ExpectPrecisions(cases);
}

// Where W * max(...) / SIDE is a power of two, 2^e, its log2 is e exactly: no bit is added for it,
// and the ratio 2^32 still fits one 64-bit word.
TEST(DefaultPrecision, ARatioThatIsAPowerOfTwoTakesItsExponentExactly) {
  // With max exactly 1 the ratio is 2^96, giving 128, one word less than the 192 of the same side
  // when max passes 1.
  const std::string side96 = PowerOfTwo(96);
  ExpectPrecisions({
      {"all within 1: 2^96 exactly, 96 + 32 = 128", "0.5", "0.25", side96, 1, 1, 128},
      {"X + SIDE exactly 1", NearPowerOfTwo(0, 96, -1), "0.25", side96, 1, 1, 128},
      {"Y + SIDE * H / W below 1", "0", NearPowerOfTwo(0, 77, -1), side96, 1, 1, 128},
      {"ratio exactly 2^32: 32 + 32 = 64", "0", "0", PowerOfTwo(32), 1, 1, 64},
      {"W = 2^20 on SIDE 2^-12: 2^32, 64", "0", "0", PowerOfTwo(12), 1 << 20, 1, 64},
  });
}

// Each view is refused: a side of zero, negative or minus zero, a coordinate that is not a
// decimal, an empty or hex text, and a side whose exponent is far past the cap.
TEST(DefaultPrecision, EmptyForTextsThatAreNotNumbersAndSidesNotAboveZero) {
  const char* const views[][3] = {
      {"0", "0", "0"},  {"0", "0", "-1e-5"}, {"0", "0", "-0"},  {"abc", "0", "1"},
      {"0", "1e", "1"}, {"0", "0", ""},      {"0x1", "0", "1"}, {"0", "0", "1e-99999999999999"},
  };
  for (const auto& v : views)
    EXPECT_FALSE(DefaultPrecision(v[0], v[1], v[2], 16, 16).has_value())
        << v[0] << " " << v[1] << " " << v[2];
}

// ---- NeighboursShareCoordinates ----------------------------------------------------------

struct TShareCase {
  const char* Why;
  // The three numbers given for each region are the centre-column X, the top-row Y and SIDE, as
  // the column and row cases read them: column k sits at X + k * SIDE / W.
  TRegion Region;
  std::int32_t Width, Height;
  bool Shares;
};

// For the tall picture, Y = 1 - 2^-40 and 2^14 rows of 2^-53 reach 1 + 2^-40, where doubles step
// by 2^-52 and rows pair up; 2^13 rows end exactly at 1, every row a distinct double.
TEST(NeighboursShareCoordinates, TellsWhereTodaysMappingRunsOutOfDoubles) {
  // Near 1 the doubles step by 2^-52 above it: a column step of 2^-54 is lost, one of 2^-51 is
  // not. In rows, 1 + 2^-53 is a tie that goes to 1, the even neighbour.
  const TShareCase cases[] = {
      {"the default view", DefaultRegion, 400, 400, false},
      {"1e-6 at 400 pixels", {-0.75, 0.1, 1e-6}, 400, 400, false},
      {"1e-20 at 16 pixels", {-0.75, 0.1, 1e-20}, 16, 12, true},
      {"the picture sizes test's deep view",
       {-0.7436438870371587, 0.1318259042053119, 3.7e-13},
       400,
       400,
       false},
      {"columns 1 and 1 + 2^-54", {1, 0, 0x1p-53}, 2, 1, true},
      {"columns 1 and 1 + 2^-51", {1, 0, 0x1p-50}, 2, 1, false},
      {"rows 1 + 2^-53 and 1 + 2^-54, both 1", {0, 1, 0x1p-53}, 2, 2, true},
      {"rows 1 + 2^-50 and 1 + 2^-51", {0, 1, 0x1p-50}, 2, 2, false},
      {"one pixel has no neighbour", {-0.75, 0.1, 1e-300}, 1, 1, false},
      // Rows step by 2^-53 from just below 1: distinct doubles below 1, pairs above it.
      {"a tall picture whose top rows pass 1", {0, 1 - 0x1p-40, 0x1p-53}, 1, 1 << 14, true},
      {"the same picture's lower half, up to 1", {0, 1 - 0x1p-40, 0x1p-53}, 1, 1 << 13, false},
  };
  // A single pixel has no pair to compare, so it reports false even with a SIDE of 1e-300.
  for (const TShareCase& c : cases)
    EXPECT_EQ(NeighboursShareCoordinates(c.Region, c.Width, c.Height), c.Shares) << c.Why;
}

}  // namespace
