// The reading of the iteration-limit text as a 32-bit signed integer.
#include "core/limit_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// The lowest value, reached both as "-2147483648" in decimal and as "$80000000", whose top bit
// becomes the sign.
constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
// The highest value; one past it in decimal, "2147483648", is an error rather than wrapping round.
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// Each text goes through ParseInteger, and its optional result is compared whole, so a case passes
// only when both agree on success and, on success, on the value.
TEST(ParseInteger, Texts) {
  struct Case {
    std::string Text;
    std::optional<std::int32_t> Value;  // empty: the text is an error
  };
  // Leading zeros never count toward the range: "$00000000FFFFFFFF" still fits in 32 bits, while
  // "$100000000" needs a 33rd bit and fails.
  const Case cases[] = {
      {"1000", 1000},
      {"0", 0},
      {"-0", 0},
      {"+5", 5},
      {"0100", 100},
      {"00000000000000000001", 1},
      // Only leading spaces are skipped, and nothing may follow.
      {" 1000", 1000},
      {"   -7", -7},
      {"1000 ", std::nullopt},
      {"\t5", std::nullopt},
      {"- 5", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      // Decimal range.
      {"2147483647", Max32},
      {"+2147483647", Max32},
      {"2147483648", std::nullopt},
      {"-2147483648", Min32},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      // Hexadecimal prefixes, digits of either case, 32 bits in two's complement.
      {"$3E8", 1000},
      {"0x3E8", 1000},
      {"x3e8", 1000},
      {"X3E8", 1000},
      {"0X3e8", 1000},
      {" $3e8", 1000},
      {"$fFfF", 65535},
      {"$7FFFFFFF", Max32},
      {"$80000000", Min32},
      {"$FFFFFFFF", -1},
      {"$00000000FFFFFFFF", -1},
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"x", std::nullopt},
      {"$3G", std::nullopt},
      {"$-5", std::nullopt},
      {"-$5", std::nullopt},
      {"+$5", std::nullopt},
      {"-0x5", std::nullopt},
      {"00x5", std::nullopt},
      {"$3E8 ", std::nullopt},
  };
  for (const Case& c : cases) {
    // The streamed text shows only on failure and names the case that broke, since every case
    // shares this one test.
    EXPECT_EQ(ParseInteger(c.Text), c.Value) << "text '" << c.Text << "'";
  }
}

// The text is quoted unchanged: its spaces stay, and an empty text gives two adjacent quotes.
TEST(InvalidIntegerMessage, QuotesTheTextAsGiven) {
  EXPECT_EQ(InvalidIntegerMessage("abc"), "'abc' is not a valid integer value");
  EXPECT_EQ(InvalidIntegerMessage(" 1000 "), "' 1000 ' is not a valid integer value");
  EXPECT_EQ(InvalidIntegerMessage(""), "'' is not a valid integer value");
}

}  // namespace
