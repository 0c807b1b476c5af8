/*
 * Reads a 32-bit integer from text. Leading spaces are skipped, then a "0x", "0X", "$", "x" or "X"
 * prefix selects hexadecimal, and anything else is read as signed decimal. Any bad character or
 * out-of-range value gives an empty result.
 */
#include "core/limit_text.h"

#include "core/quoted.h"

namespace {
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint64_t HexLimit = 0xFFFFFFFFull;
constexpr std::uint64_t PositiveLimit = 2147483647ull;
// One more than PositiveLimit, since -2147483648 still fits in int32.
constexpr std::uint64_t NegativeLimit = 2147483648ull;

// Hexadecimal digits filling 32 bits; values from 0x80000000 read as negative numbers.
std::optional<std::int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigitValue(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(d);
    // Checking after each digit keeps value below 16 * 2^32, so the uint64 never overflows.
    if (value > HexLimit) return std::nullopt;
  }
  // Through uint32, "FFFFFFFF" reads as -1 and "80000000" as -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A lone sign, or an empty text, gives nothing.
  if (text.empty()) return std::nullopt;
  const std::uint64_t limit = negative ? NegativeLimit : PositiveLimit;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // "-2147483648" passes against NegativeLimit, while "2147483648" fails against PositiveLimit.
    if (value > limit) return std::nullopt;
  }
  const std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(signedValue);
}
}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  if (Text.starts_with("0x") || Text.starts_with("0X")) return ParseHex(Text.substr(2));
  if (Text.starts_with("$") || Text.starts_with("x") || Text.starts_with("X")) {
    return ParseHex(Text.substr(1));
  }
  return ParseDecimal(Text);
}

std::string InvalidIntegerMessage(std::string_view Text) {
  return Quoted(Text) + " is not a valid integer value";
}
