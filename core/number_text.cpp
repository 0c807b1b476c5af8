#include "core/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int ConversionDigits = 18;  // the value is first brought to this many digits
constexpr int ShownDigits = 15;       // then cut to this many, rounding half up
constexpr int FixedLowestExponent = -3;
constexpr int FixedHighestExponent = 15;

// Significant digits of |Value| and the exponent E with |Value| = 0.d1d2... x 10^E.
struct TDecimal {
  std::string Digits;
  int Exponent;
};

TDecimal ShownDecimal(double Magnitude) {
  // "%.17e" gives ConversionDigits significant digits, rounded to nearest by the C library.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", ConversionDigits - 1, Magnitude);
  std::string digits;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  int exponent = std::atoi(p + 1) + 1;

  const bool roundUp = digits[ShownDigits] >= '5';
  digits.resize(ShownDigits);
  if (roundUp) {
    int i = ShownDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';  // 999...9 carried into a new leading digit; the rest are now zeros
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, exponent};
}
}  // namespace

std::string NumberText(double Value, std::string_view DecimalSeparator) {
  if (Value == 0) return "0";
  // The window never shows a value outside the double range, but the text stays well defined.
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  std::string text = std::signbit(Value) ? "-" : "";
  const TDecimal d = ShownDecimal(std::fabs(Value));
  const int count = static_cast<int>(d.Digits.size());
  if (d.Exponent >= FixedLowestExponent && d.Exponent <= FixedHighestExponent) {
    if (d.Exponent <= 0) {
      text += '0';
      text += DecimalSeparator;
      text.append(-d.Exponent, '0');
      text += d.Digits;
    } else if (count <= d.Exponent) {
      text += d.Digits;
      text.append(d.Exponent - count, '0');
    } else {
      text.append(d.Digits, 0, d.Exponent);
      text += DecimalSeparator;
      text.append(d.Digits, d.Exponent);
    }
  } else {
    text += d.Digits[0];
    if (count > 1) {
      text += DecimalSeparator;
      text.append(d.Digits, 1);
    }
    text += 'E';
    text += std::to_string(d.Exponent - 1);
  }
  return text;
}
