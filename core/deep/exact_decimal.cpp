/*
 * Parses a signed decimal with optional fraction and exponent into an exact GMP rational, checking
 * the leading digit's decimal place against MaxDecimalExponent before building digits times a
 * power of ten. Every refusal returns before Out is written.
 */
#include "core/deep/exact_decimal.h"

#include <cctype>
#include <string>

namespace {
bool IsDigit(char C) {
  return std::isdigit(static_cast<unsigned char>(C)) != 0;
}
}  // namespace

bool ReadExactDecimal(std::string_view Text, mpq_t Out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
  std::string digits;
  long scale = 0;  // the value is digits * 10^(exponent - scale)
  bool any = false;
  while (i < Text.size() && IsDigit(Text[i])) digits += Text[i++], any = true;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    while (i < Text.size() && IsDigit(Text[i])) digits += Text[i++], ++scale, any = true;
  }
  // A text with no digit before the exponent, such as "." or "e5", is refused.
  if (!any) return false;
  long exponent = 0;
  if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    bool down = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) down = Text[i++] == '-';
    // A bare "e" or "e-" at the end is refused; other text after it fails the final check.
    if (i == Text.size()) return false;
    while (i < Text.size() && IsDigit(Text[i])) {
      // Past any exponent that could be kept, only the digits' validity still matters.
      if (exponent <= 4 * MaxDecimalExponent) exponent = exponent * 10 + (Text[i] - '0');
      ++i;
    }
    if (down) exponent = -exponent;
  }
  if (i != Text.size()) return false;
  // The number's size: its leading digit's place, whatever zeros stand before it.
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead != std::string::npos) {
    // For "12.5", digits "125", scale 1, exponent 0, lead 0: place = 0 - 1 + 3 = 2.
    const long place = exponent - scale + long(digits.size() - lead);
    if (place > MaxDecimalExponent || place < -MaxDecimalExponent) return false;
  } else {
    // A zero value takes any exponent and becomes 0 * 10^0.
    exponent = 0, scale = 0;
  }
  mpz_t numerator, power;
  mpz_inits(numerator, power, nullptr);
  mpz_set_str(numerator, digits.c_str(), 10);
  if (negative) mpz_neg(numerator, numerator);
  const long shift = exponent - scale;
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(shift < 0 ? -shift : shift));
  if (shift >= 0) {
    mpz_mul(numerator, numerator, power);
    mpq_set_z(Out, numerator);
  } else {
    mpq_set_num(Out, numerator);
    mpq_set_den(Out, power);
    // Reduces the fraction, so "0.50" gives 50/100 = 1/2.
    mpq_canonicalize(Out);
  }
  mpz_clears(numerator, power, nullptr);
  return true;
}
