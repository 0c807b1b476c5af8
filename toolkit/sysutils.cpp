/*
 * Converts between numbers and text: integer parsing raises EConvertError when ParseInteger fails,
 * and doubles print with the decimal separator held below, "." until set.
 */
#include "toolkit/sysutils.h"

#include "core/limit_text.h"
#include "core/number_text.h"

std::string IntToStr(std::int64_t Value) {
  return std::to_string(Value);
}

std::int32_t StrToInt(const std::string& Text) {
  const std::optional<std::int32_t> value = ParseInteger(Text);
  if (!value) throw EConvertError(InvalidIntegerMessage(Text));
  return *value;
}

std::string FloatToStr(double Value) {
  return NumberText(Value, DecimalSeparator());
}

namespace {
std::string Separator = ".";
}  // namespace

std::string DecimalSeparator() {
  return Separator;
}

void SetDecimalSeparator(const std::string& Value) {
  // An empty value falls back to ".", so FloatToStr never gets an empty separator.
  Separator = Value.empty() ? "." : Value;
}
