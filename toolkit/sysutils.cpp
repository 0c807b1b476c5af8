#include "toolkit/sysutils.h"

#include "core/limit_text.h"
#include "core/number_text.h"
#include "toolkit/widgetset.h"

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

std::string DecimalSeparator() {
  const std::string separator = widgetset::DecimalSeparator();
  return separator.empty() ? "." : separator;
}
