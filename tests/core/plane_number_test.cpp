// The numbers of the plane read from text: decimal only, to the nearest double, finite, with at
// most one sign; an underflow told; a view's three numbers refused with the command line's words;
// the shortest text written back.
#include "core/plane_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "tests/support/test_names.h"

namespace {

// Value is compared only when Fault is None, so faulty rows carry 0 there.
struct TNumberCase {
  const char* Name;
  const char* Text;
  TNumberFault Fault;
  double Value;  // when there is no fault
};

// Some rows sit on a rounding boundary. 9007199254740993 is 2^53 + 1, halfway between 2^53 and
// 2^53 + 2, so it reads as the even 2^53, and any trailing fraction lifts it to 2^53 + 2. The
// smallest subnormal is about 4.94e-324, half of it about 2.47e-324, so 2.5e-324 rounds up to it
// and 2.4e-324 rounds down to 0.
const TNumberCase NumberCases[] = {
    {"edit_box_text", "4.16333634234434E-17", TNumberFault::None, 4.16333634234434E-17},
    {"negative", "-2.5", TNumberFault::None, -2.5},
    {"plus_sign", "+1", TNumberFault::None, 1},
    {"no_leading_digit", ".5", TNumberFault::None, 0.5},
    {"no_trailing_digit", "5.", TNumberFault::None, 5},
    {"tie_to_even", "9007199254740993", TNumberFault::None, 9007199254740992.0},
    {"above_the_tie", "9007199254740993.0000001", TNumberFault::None, 9007199254740994.0},
    {"largest", "1.7976931348623157e308", TNumberFault::None, DBL_MAX},
    {"smallest_subnormal", "4.9e-324", TNumberFault::None, 4.9406564584124654e-324},
    {"nearer_the_subnormal", "2.5e-324", TNumberFault::None, 4.9406564584124654e-324},
    {"nearer_zero", "2.4e-324", TNumberFault::None, 0},
    {"hexadecimal", "0x1p-2", TNumberFault::NotDecimal, 0},
    {"hexadecimal_capital", "-0X1", TNumberFault::NotDecimal, 0},
    {"past_largest", "1.8e308", TNumberFault::NotFinite, 0},
    {"infinity", "-infinity", TNumberFault::NotFinite, 0},
    {"not_a_number", "NaN", TNumberFault::NotFinite, 0},
    {"decimal_comma", "1,5", TNumberFault::NotANumber, 0},
    {"empty", "", TNumberFault::NotANumber, 0},
    {"leading_blank", " 1", TNumberFault::NotANumber, 0},
    {"trailing_blank", "1 ", TNumberFault::NotANumber, 0},
    {"exponent_alone", "e5", TNumberFault::NotANumber, 0},
    {"exponent_without_digits", "1e", TNumberFault::NotANumber, 0},
    {"two_signs", "+-5", TNumberFault::NotANumber, 0},
    {"two_signs_the_other_way", "-+5", TNumberFault::NotANumber, 0},
};

class PlaneNumberTest : public ::testing::TestWithParam<TNumberCase> {};

// Hexadecimal text, text that is not finite and text that is not a number get three different
// faults, so the message can say which rule the text broke.
TEST_P(PlaneNumberTest, ReadsToTheNearestDouble) {
  const TNumberCase& c = GetParam();
  const TPlaneNumber number = ReadPlaneNumber(c.Text);
  EXPECT_EQ(number.Fault, c.Fault);
  if (c.Fault == TNumberFault::None) {
    EXPECT_EQ(number.Value, c.Value);
  }
  // The text read is kept, as written, for what needs its exact value.
  EXPECT_EQ(number.Decimal, c.Fault == TNumberFault::None ? c.Text : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaneNumberTest, ::testing::ValuesIn(NumberCases), CaseName());

// A number too small for a double reads as 0, and says so; a written zero does not.
TEST(PlaneNumber, UnderflowIsTold) {
  // "-2.4e-324" lies below half the smallest subnormal, so it rounds to 0 and is flagged. "0e-400"
  // is a written zero, whatever its exponent, so it is not flagged, and "4.9e-324" reaches the
  // subnormal.
  EXPECT_TRUE(ReadPlaneNumber("1e-400").RoundedToZero);
  EXPECT_TRUE(ReadPlaneNumber("-2.4e-324").RoundedToZero);
  EXPECT_FALSE(ReadPlaneNumber("0").RoundedToZero);
  EXPECT_FALSE(ReadPlaneNumber("0e-400").RoundedToZero);
  EXPECT_FALSE(ReadPlaneNumber("4.9e-324").RoundedToZero);
}

// EXPECT_EQ alone could not tell -0.0 from 0.0, since they compare equal, so the sign is checked
// through signbit.
TEST(PlaneNumber, NegativeZeroKeepsItsSign) {
  const TPlaneNumber number = ReadPlaneNumber("-0");
  EXPECT_EQ(number.Fault, TNumberFault::None);
  EXPECT_TRUE(std::signbit(number.Value));
}

// The shortest text reads back to the same double, sign and all.
TEST(PlaneNumber, WrittenTextReadsBackToTheSameDouble) {
  // The values span the range: DBL_MAX, -DBL_MIN, the smallest subnormal, a tiny negative product
  // and a negative zero, each written and read back.
  const double third = 1.0 / 3.0;
  for (const double value : {-0.748, third, -third * 1e-200, -0.0, DBL_MAX, -DBL_MIN,
                             std::numeric_limits<double>::denorm_min(), 4.16333634234434E-17}) {
    const std::string text = PlaneNumberText(value);
    const TPlaneNumber read = ReadPlaneNumber(text);
    EXPECT_EQ(read.Fault, TNumberFault::None) << text;
    EXPECT_EQ(read.Value, value) << text;
    EXPECT_EQ(std::signbit(read.Value), std::signbit(value)) << text;
  }
  EXPECT_EQ(PlaneNumberText(-0.748), "-0.748");
  EXPECT_EQ(PlaneNumberText(1e-13), "1e-13");
  // 0.1 + 0.2 is not the double nearest 0.3, so its shortest exact text needs 17 significant
  // digits.
  EXPECT_EQ(PlaneNumberText(0.1 + 0.2), "0.30000000000000004");
}

// Three texts of one view, read together for the window or for a picture. Fault is the whole
// message expected.
struct TViewNumbersCase {
  const char* Name;
  const char* X;
  const char* Y;
  const char* Side;
  TViewUse Use;
  const char* Fault;  // empty: read
};

// Each message names the field and quotes its text. Only the first faulty field in the order X, Y,
// SIDE is told, so "x", "y", "0" names X alone. An X that underflows to 0 is accepted, but a SIDE
// that does is refused. For the window, a side of 1e-320 gives 4 / 1e-320 = 4e320, past DBL_MAX,
// so it is refused there yet read for a picture.
const TViewNumbersCase ViewNumbersCases[] = {
    {"read", "-0.748", "0.095", "0.006", TViewUse::Window, ""},
    {"x_not_a_number", "a", "0", "1", TViewUse::Picture, "X: 'a' is not a number"},
    {"y_hexadecimal", "0", "0x1p1", "1", TViewUse::Picture, "Y: '0x1p1' is not a decimal number"},
    {"y_infinite", "0", "inf", "1", TViewUse::Window, "Y: 'inf' is not a finite number"},
    {"x_underflows_to_0", "1e-400", "0", "1", TViewUse::Window, ""},
    {"side_underflows", "0", "0", "1e-400", TViewUse::Picture,
     "SIDE: '1e-400' is too small: it rounds to 0"},
    {"side_negative_zero", "0", "0", "-0", TViewUse::Picture, "SIDE: '-0' is not greater than 0"},
    {"side_below_the_magnification_for_a_picture", "0", "0", "1e-320", TViewUse::Picture, ""},
    {"side_below_the_magnification_for_the_window", "0", "0", "1e-320", TViewUse::Window,
     "SIDE: '1e-320' is too small: its magnification 4 / SIDE overflows"},
    {"first_fault_told", "x", "y", "0", TViewUse::Picture, "X: 'x' is not a number"},
};

class ViewNumbersTest : public ::testing::TestWithParam<TViewNumbersCase> {};

TEST_P(ViewNumbersTest, ReadsOrNamesTheFirstWrongNumber) {
  const TViewNumbersCase& c = GetParam();
  const TViewNumbers read = ReadViewNumbers(c.X, c.Y, c.Side, c.Use);
  EXPECT_EQ(read.Fault, c.Fault);
  // On success, Region() holds each number exactly as ReadPlaneNumber reads it alone, and Side
  // keeps its text as written.
  if (read.Fault.empty()) {
    EXPECT_EQ(read.Region().X, ReadPlaneNumber(c.X).Value);
    EXPECT_EQ(read.Region().Y, ReadPlaneNumber(c.Y).Value);
    EXPECT_EQ(read.Region().Size, ReadPlaneNumber(c.Side).Value);
    EXPECT_EQ(read.Side.Decimal, c.Side);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewNumbersTest, ::testing::ValuesIn(ViewNumbersCases), CaseName());

}  // namespace
