// Fuzzes NumberText against a second implementation that starts from the exact value of the
// double instead of from printf. The first 8 bytes of an input are the double (NaN and the
// infinities are skipped: the program never shows them); the byte after them picks the decimal
// separator, and for the last choice the bytes after that are the separator itself.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/number_text.h"
#include "fuzz/printable.h"

namespace {

// The oracle's own loops are left out of the coverage that guides the fuzzer: they would only
// slow every input down and steer the search towards numbers that are long for the oracle rather
// than hard for the code under test.
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// A non-negative integer in base 10^9, least significant limb first. A double scaled to an integer
// has at most 767 significant digits, so 86 limbs of 9 digits hold any of them.
class TDecimalInteger {
 public:
  NO_COVERAGE explicit TDecimalInteger(std::uint64_t Value) {
    do {
      Limbs[Count++] = static_cast<std::uint32_t>(Value % Base);
      Value /= Base;
    } while (Value != 0);
  }

  // Multiplies by Factor^Times, a chunk at a time: the largest power of 2 or 5 that fits in 32
  // bits keeps every product of a limb and a chunk within 64 bits.
  NO_COVERAGE void MultiplyByPower(std::uint32_t Factor, int Times) {
    const int chunk = Factor == 2 ? 31 : 13;
    for (; Times > 0; Times -= chunk) {
      std::uint32_t power = 1;
      for (int i = 0; i < std::min(Times, chunk); ++i) power *= Factor;
      Multiply(power);
    }
  }

  NO_COVERAGE std::string Digits() const {
    std::string text = std::to_string(Limbs[Count - 1]);
    for (int i = Count - 2; i >= 0; --i) {
      char group[16];
      std::snprintf(group, sizeof group, "%09u", static_cast<unsigned>(Limbs[i]));
      text += group;
    }
    return text;
  }

 private:
  static constexpr std::uint32_t Base = 1000000000;

  NO_COVERAGE void Multiply(std::uint32_t Factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < Count; ++i) {
      const std::uint64_t product = std::uint64_t{Limbs[i]} * Factor + carry;
      Limbs[i] = static_cast<std::uint32_t>(product % Base);
      carry = product / Base;
    }
    for (; carry != 0; carry /= Base) {
      if (Count == MaxLimbs) std::abort();
      Limbs[Count++] = static_cast<std::uint32_t>(carry % Base);
    }
  }

  // A plain array: the checked accessors of std::array would be instrumented for coverage on
  // every limb.
  static constexpr int MaxLimbs = 90;
  std::uint32_t Limbs[MaxLimbs];
  int Count = 0;
};

// The exact decimal value of a finite positive double: Digits without a leading zero and the
// exponent with value = 0.Digits x 10^Exponent.
struct TExact {
  std::string Digits;
  int Exponent;
};

TExact ExactDecimal(double Magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(Magnitude);
  const int field = static_cast<int>(bits >> 52);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  int power = -1074;  // value = significand x 2^power; this is the subnormal case
  if (field != 0) {
    significand |= std::uint64_t{1} << 52;
    power = field - 1075;
  }
  TDecimalInteger scaled(significand);
  int decimalPlaces = 0;
  if (power >= 0) {
    scaled.MultiplyByPower(2, power);
  } else {
    // m x 2^-k = m x 5^k / 10^k: the digits of m x 5^k with the point k places from the right.
    scaled.MultiplyByPower(5, -power);
    decimalPlaces = -power;
  }
  std::string digits = scaled.Digits();
  const int exponent = static_cast<int>(digits.size()) - decimalPlaces;
  return {digits, exponent};
}

// The value as a whole number of units of its 18th significant digit, 10^17 <= Units < 10^18, with
// value ~ Units x 10^(Exponent - 18).
struct TRounded {
  std::uint64_t Units;
  int Exponent;
};

constexpr std::uint64_t TenTo17 = 100000000000000000ull;
constexpr std::uint64_t TenTo15 = 1000000000000000ull;

// Rounded to nearest, ties to even, which is what glibc's printf does in the default rounding
// mode. The tie rule cannot show in the 15 digits that remain in the end: a tie that rounds up
// differently under another rule only reaches the 16th digit through an 18th digit of 9, which
// both rules round up.
TRounded RoundTo18(const TExact& Exact) {
  std::string head = Exact.Digits.substr(0, 18);
  head.resize(18, '0');
  TRounded r{std::stoull(head), Exact.Exponent};
  if (Exact.Digits.size() > 18) {
    const std::string_view rest = std::string_view(Exact.Digits).substr(18);
    const bool beyondHalf = rest.substr(1).find_first_not_of('0') != std::string_view::npos;
    const bool up = rest[0] > '5' || (rest[0] == '5' && (beyondHalf || r.Units % 2 == 1));
    if (up && ++r.Units == 10 * TenTo17) {
      r.Units = TenTo17;
      ++r.Exponent;
    }
  }
  return r;
}

std::string Expected(double Value, const TRounded& Rounded, std::string_view Separator) {
  if (Value == 0) return "0";

  // Half up on the 16th digit, which is the hundreds of the 18-digit units.
  std::uint64_t shown = (Rounded.Units + 500) / 1000;
  int exponent = Rounded.Exponent;
  if (shown == TenTo15) {
    shown /= 10;
    ++exponent;
  }
  while (shown % 10 == 0) shown /= 10;
  std::string digits = std::to_string(shown);
  const int count = static_cast<int>(digits.size());

  std::string text = std::signbit(Value) ? "-" : "";
  if (exponent >= -3 && exponent <= 15) {
    std::string whole = "0";
    std::string fraction = std::string(exponent < 0 ? -exponent : 0, '0') + digits;
    if (exponent > 0) {
      digits.resize(std::max(count, exponent), '0');
      whole = digits.substr(0, exponent);
      fraction = digits.substr(exponent);
    }
    text += whole;
    if (!fraction.empty()) text.append(Separator).append(fraction);
  } else {
    text += digits[0];
    if (count > 1) text.append(Separator).append(digits, 1);
    char power[16];
    std::snprintf(power, sizeof power, "E%d", exponent - 1);
    text += power;
  }
  return text;
}

[[noreturn]] void Fail(const char* What, double Value, std::string_view Separator,
                       const std::string& Want, const std::string& Got) {
  std::fprintf(stderr, "%s for %a (%.17g), separator \"%s\": expected \"%s\", got \"%s\"\n", What,
               Value, Value, Printable(Separator).c_str(), Printable(Want).c_str(),
               Printable(Got).c_str());
  std::abort();
}

// Compares NumberText with the oracle and hands back the 18-digit form for further checks.
TRounded Check(double Value, std::string_view Separator) {
  const TRounded r18 = Value == 0 ? TRounded{0, 0} : RoundTo18(ExactDecimal(std::fabs(Value)));
  const std::string want = Expected(Value, r18, Separator);
  const std::string got = NumberText(Value, Separator);
  if (got != want) Fail("number text mismatch", Value, Separator, want, got);
  return r18;
}

// The doubles around the point where the 15-digit form of a value would round up instead of down:
// the middle between its 15-digit truncation and the next 15-digit number, and the doubles next to
// it. Random bit patterns almost never land there, and it is where the 16th digit is 4 or 5 and
// where the 18-digit step can tip the balance.
void CheckRoundingBoundary(double Value, const TRounded& Rounded, std::string_view Separator) {
  char text[48];
  std::snprintf(text, sizeof text, "%llue%d",
                static_cast<unsigned long long>(Rounded.Units / 1000 * 10 + 5),
                Rounded.Exponent - 16);
  const double middle = std::copysign(std::strtod(text, nullptr), Value);
  for (const double near : {middle, std::nextafter(middle, 0.0),
                            std::nextafter(middle, std::copysign(HUGE_VAL, Value))}) {
    if (std::isfinite(near) && near != 0) Check(near, Separator);
  }
}

std::string SeparatorFrom(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return ".";
  switch (Data[0] % 5) {
    case 0:
      return ".";
    case 1:
      return ",";
    case 2:
      return "\xC2\xB7";  // middle dot
    case 3:
      return "\xD9\xAB";  // Arabic decimal separator
    default:
      return std::string(reinterpret_cast<const char*>(Data + 1),
                         std::min<std::size_t>(Size - 1, 4));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return 0;
  const std::string separator = SeparatorFrom(data + 8, size - 8);

  const TRounded r18 = Check(value, separator);
  if (value != 0) CheckRoundingBoundary(value, r18, separator);

  // Read back, the text of a normal double must lie within half a unit of its 15th digit (plus
  // the 18-digit step), and must show as itself again: 15 digits survive the trip through a double.
  const std::string text = NumberText(value);
  const double reread = std::strtod(text.c_str(), nullptr);
  if (std::isnormal(value) && std::isnormal(reread)) {
    if (std::fabs(reread - value) > 1e-14 * std::fabs(value)) {
      Fail("read-back too far", value, ".", "a value near the input", text);
    }
    const std::string again = NumberText(reread);
    if (again != text) Fail("text not stable", reread, ".", text, again);
  }
  return 0;
}
