// Fuzzes the reading of the iteration-limit text. Every input is read twice, by ParseInteger and by
// a second reading built on the C library's strtoll, and the two must agree on whether the text is
// a number and on its value; the error message must quote the text exactly as given.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/limit_text.h"
#include "fuzz/printable.h"

namespace {

constexpr const char* DecimalDigits = "0123456789";
constexpr const char* HexDigits = "0123456789abcdefABCDEF";

// strtoll takes more than the limit text allows: it skips white space of every kind, and takes a
// sign in either base and, with base 16, a "0x" of its own. So the digits are first checked to
// be nothing but digits, and strtoll only computes their value; it must then use up the whole text
// without running out of range.
std::optional<long long> StrtollWhole(const std::string& Text, int Base) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(Text.c_str(), &end, Base);
  if (errno == ERANGE || end != Text.c_str() + Text.size()) return std::nullopt;
  return value;
}

bool AllOf(const std::string& Digits, const char* Allowed) {
  return !Digits.empty() && Digits.find_first_not_of(Allowed) == std::string::npos;
}

std::optional<std::int32_t> ExpectedValue(std::string_view Input) {
  const std::size_t first = Input.find_first_not_of(' ');
  const std::string text(first == std::string_view::npos ? std::string_view()
                                                         : Input.substr(first));

  std::size_t prefix = 0;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    prefix = 2;
  } else if (!text.empty() && std::string_view("$xX").find(text[0]) != std::string_view::npos) {
    prefix = 1;
  }

  if (prefix > 0) {
    const std::string digits = text.substr(prefix);
    if (!AllOf(digits, HexDigits)) return std::nullopt;
    const std::optional<long long> value = StrtollWhole(digits, 16);
    if (!value || *value > 0xFFFFFFFFll) return std::nullopt;
    // Thirty-two bits in two's complement: the upper half of the range is negative.
    return static_cast<std::int32_t>(*value >= 0x80000000ll ? *value - 0x100000000ll : *value);
  }

  const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
  if (!AllOf(text.substr(hasSign ? 1 : 0), DecimalDigits)) return std::nullopt;
  const std::optional<long long> value = StrtollWhole(text, 10);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::string Describe(const std::optional<std::int32_t>& Value) {
  return Value ? std::to_string(*Value) : std::string("error");
}

[[noreturn]] void Mismatch(std::string_view Input, const std::string& Want,
                           const std::string& Got) {
  std::fprintf(stderr, "limit text mismatch for \"%s\": expected %s, got %s\n",
               Printable(Input).c_str(), Want.c_str(), Got.c_str());
  std::abort();
}

void CheckReading(std::string_view Text) {
  const std::optional<std::int32_t> expected = ExpectedValue(Text);
  const std::optional<std::int32_t> actual = ParseInteger(Text);
  if (expected != actual) Mismatch(Text, Describe(expected), Describe(actual));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckReading(text);

  // Whatever it reads as, a number must read back from its own decimal and hexadecimal forms.
  if (const std::optional<std::int32_t> value = ParseInteger(text)) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(*value));
    for (const std::string& form : {std::to_string(*value), std::string(hex)}) {
      const std::optional<std::int32_t> reread = ParseInteger(form);
      if (reread != value) Mismatch(form, Describe(value), Describe(reread));
    }
  }

  const std::string message = InvalidIntegerMessage(text);
  const std::string expected = "'" + std::string(text) + "' is not a valid integer value";
  if (message != expected) Mismatch(text, "message " + Printable(expected), Printable(message));
  return 0;
}
