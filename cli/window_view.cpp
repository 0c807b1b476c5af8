#include "cli/window_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "cli/png_guard.h"
#include "cli/png_reader.h"
#include "core/limit_text.h"
#include "core/view_command.h"

namespace {
constexpr std::string_view LimitOption = "--limit";
constexpr const char* ValueNames[] = {"X", "Y", "SIDE"};

std::string Quoted(std::string_view Text) {
  std::string quoted(1, '\'');
  quoted.append(Text);
  quoted += '\'';
  return quoted;
}

// The three numbers, by the rules of --render; the message when one breaks them.
std::variant<TRegion, std::string> ReadNumbers(const std::vector<std::string_view>& Texts) {
  double values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const TPlaneNumber number = ReadPlaneNumber(Texts[std::size_t(i)]);
    const std::string prefix =
        std::string(ViewOption) + " " + ValueNames[i] + ": " + Quoted(Texts[std::size_t(i)]);
    if (number.Fault == TNumberFault::NotDecimal) return prefix + " is not a decimal number";
    if (number.Fault == TNumberFault::NotFinite) return prefix + " is not a finite number";
    if (number.Fault != TNumberFault::None) return prefix + " is not a number";
    if (i == 2 && number.RoundedToZero) return prefix + " is too small: it rounds to 0";
    if (i == 2 && !(number.Value > 0)) return prefix + " is not greater than 0";
    if (i == 2 && !MagnificationFits(number.Value)) return prefix + " " + SideTooSmallToMagnify;
    values[i] = number.Value;
  }
  return TRegion{values[0], values[1], values[2]};
}
}  // namespace

std::variant<std::monostate, TWindowView, TUsageError> ReadWindowView(
    const std::vector<std::string_view>& Words) {
  const auto view = std::find(Words.begin(), Words.end(), ViewOption);
  if (view == Words.end()) {
    for (std::string_view word : Words) {
      if (word.starts_with(std::string(ViewOption) + "=")) {
        return TUsageError{std::string(ViewOption) + ": takes its values as separate words"};
      }
    }
    return std::monostate{};
  }
  // The values: the words after --view up to the next option ("--…", or "-" and a letter, as
  // Qt's are; "-0.5" is a number) or the end.
  const auto isOption = [](std::string_view Word) {
    return Word.size() >= 2 && Word[0] == '-' &&
           (Word[1] == '-' || std::isalpha(static_cast<unsigned char>(Word[1])));
  };
  std::vector<std::string_view> values;
  auto word = view + 1;
  for (; word != Words.end() && !isOption(*word); ++word) values.push_back(*word);
  TWindowView result;
  if (values.size() == 1) {
    std::optional<TView> named;
    try {
      named = ReadPngView(std::string(values[0]));
    } catch (const TPngFileUnopened& Unopened) {
      return TUsageError{std::string(ViewOption) + ": cannot read " + Quoted(values[0]) + ": " +
                         Unopened.what()};
    }
    if (!named) {
      return TUsageError{std::string(ViewOption) + ": " + Quoted(values[0]) +
                         " is not a PNG file that names a view"};
    }
    if (!MagnificationFits(named->Region.Size)) {
      return TUsageError{std::string(ViewOption) + ": " + Quoted(values[0]) + " names a side (" +
                         ExactNumberText(named->Region.Size) + ") that " + SideTooSmallToMagnify};
    }
    result.Region = named->Region;
    result.Limit = std::to_string(named->Limit);
  } else if (values.size() == 3) {
    const auto region = ReadNumbers(values);
    if (const std::string* fault = std::get_if<std::string>(&region)) return TUsageError{*fault};
    result.Region = std::get<TRegion>(region);
  } else {
    return TUsageError{std::string(ViewOption) + ": needs X Y SIDE, or a PNG file"};
  }
  if (std::count(Words.begin(), Words.end(), ViewOption) > 1) {
    return TUsageError{std::string(ViewOption) + ": given twice"};
  }
  const auto limit = std::find(Words.begin(), Words.end(), LimitOption);
  if (limit != Words.end()) {
    if (limit + 1 == Words.end()) return TUsageError{std::string(LimitOption) + ": missing N"};
    if (!ParseInteger(limit[1])) {
      return TUsageError{std::string(LimitOption) + ": " + InvalidIntegerMessage(limit[1])};
    }
    result.Limit = std::string(limit[1]);
  }
  // Only Qt's own options may stand beside a view; the command line's would be lost on it.
  for (std::string_view other : Words) {
    if (other == ViewOption || other == LimitOption) continue;
    if (SelectsCommandLine(std::vector<std::string_view>{other})) {
      return TUsageError{std::string(other.substr(0, other.find('='))) + ": not used with --view"};
    }
  }
  return result;
}
