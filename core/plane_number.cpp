#include "core/plane_number.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "core/quoted.h"

namespace {
TPlaneNumber Refused(TNumberFault Fault) {
  return {0, Fault, false, {}};
}

// Why a number read is not the view's X, Y or SIDE; empty when it is.
const char* FaultOf(const TPlaneNumber& Number, bool Side, TViewUse Use) {
  switch (Number.Fault) {
    case TNumberFault::NotANumber:
      return "is not a number";
    case TNumberFault::NotDecimal:
      return "is not a decimal number";
    case TNumberFault::NotFinite:
      return "is not a finite number";
    case TNumberFault::None:
      break;
  }
  if (!Side) return "";
  if (Number.RoundedToZero) return "is too small: it rounds to 0";
  if (!(Number.Value > 0)) return "is not greater than 0";
  if (Use == TViewUse::Window && !MagnificationFits(Number.Value)) return SideTooSmallToMagnify;
  return "";
}
}  // namespace

TPlaneNumber ReadPlaneNumber(std::string_view Text) {
  // strtod skips leading blanks and stops at the first character it cannot use: both are
  // refused here, as is an empty text.
  if (Text.empty() || std::isspace(static_cast<unsigned char>(Text[0]))) {
    return Refused(TNumberFault::NotANumber);
  }
  // strtod reads hexadecimal numbers too ("0x1p1"); the boxes show only decimal ones.
  const std::string_view unsigned_ = Text[0] == '-' || Text[0] == '+' ? Text.substr(1) : Text;
  if (unsigned_.size() >= 2 && unsigned_[0] == '0' && (unsigned_[1] == 'x' || unsigned_[1] == 'X'))
    return Refused(TNumberFault::NotDecimal);
  // The C locale's decimal point, whatever locale the process runs in.
  static const locale_t CLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  std::string text(Text);
  char* end = nullptr;
  // Out of range: an overflow gives an infinity, refused below; an underflow gives the nearest
  // double, a subnormal or zero, which is kept.
  errno = 0;
  const double value = strtod_l(text.c_str(), &end, CLocale);
  const bool underflow = errno == ERANGE && value == 0;
  if (end != text.c_str() + text.size()) return Refused(TNumberFault::NotANumber);
  if (!std::isfinite(value)) return Refused(TNumberFault::NotFinite);
  return {value, TNumberFault::None, underflow, std::move(text)};
}

std::string PlaneNumberText(double Value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, Value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

TViewNumbers ReadViewNumbers(std::string_view X, std::string_view Y, std::string_view Side,
                             TViewUse Use) {
  TViewNumbers read;
  const std::string_view texts[] = {X, Y, Side};
  TPlaneNumber* const numbers[] = {&read.X, &read.Y, &read.Side};
  const char* const names[] = {"X", "Y", "SIDE"};
  for (int i = 0; i < 3; ++i) {
    *numbers[i] = ReadPlaneNumber(texts[i]);
    const std::string_view fault = FaultOf(*numbers[i], i == 2, Use);
    if (!fault.empty()) {
      read.Fault = names[i] + (": " + Quoted(texts[i])) + " " + std::string(fault);
      break;
    }
  }
  return read;
}
