#include "cli/window_view.h"

#include <algorithm>
#include <cstdint>

#include "cli/png_guard.h"
#include "cli/png_reader.h"
#include "cli/usage.h"
#include "core/deep/deep_view.h"
#include "core/limit_text.h"
#include "core/plane_number.h"
#include "core/quoted.h"

namespace {
constexpr std::string_view LimitOption = "--limit";

bool IsLimitOption(std::string_view Word) {
  return Word.substr(0, Word.find('=')) == LimitOption;
}

// Why the window does not open the view of File, a picture deeper than its doubles reach: a deep
// one, or one the window would show as blocks; and the command that renders it.
std::string TooDeepForTheWindow(std::string_view File, const TView& View) {
  TDeepNumbers deep;
  if (View.Deep) {
    deep = *View.Deep;
  } else {
    deep = {PlaneNumberText(View.Region.X), PlaneNumberText(View.Region.Y),
            PlaneNumberText(View.Region.Size), 0};
    deep.Precision = std::int32_t(
        DefaultPrecision(deep.X, deep.Y, deep.Side, View.Width, View.Height).value_or(0));
  }
  return std::string(ViewOption) + ": " + Quoted(File) +
         " is deeper than the window can show (its pixels would run together into blocks); "
         "render it with " +
         CommandLineProgramName + " --render " + deep.X + " " + deep.Y + " " + deep.Side +
         " --limit " + std::to_string(View.Limit) + " --size " + std::to_string(View.Width) + "x" +
         std::to_string(View.Height) + " --precision " + std::to_string(deep.Precision) +
         " --output PICTURE.png";
}
}  // namespace

std::variant<std::monostate, TWindowView, TUsageError, TTooDeep> ReadWindowView(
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
  std::vector<std::string_view> values;
  auto word = view + 1;
  for (; word != Words.end() && !LooksLikeOption(*word); ++word) values.push_back(*word);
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
    if (named->Deep) return TTooDeep{TooDeepForTheWindow(values[0], *named)};
    if (!MagnificationFits(named->Region.Size)) {
      return TUsageError{std::string(ViewOption) + ": " + Quoted(values[0]) + " names a side (" +
                         PlaneNumberText(named->Region.Size) + ") that " + SideTooSmallToMagnify};
    }
    if (NeighboursShareCoordinates(named->Region, PictureSize, PictureSize))
      return TTooDeep{TooDeepForTheWindow(values[0], *named)};
    result.Region = named->Region;
    result.Limit = std::to_string(named->Limit);
  } else if (values.size() == 3) {
    const TViewNumbers read = ReadViewNumbers(values[0], values[1], values[2], TViewUse::Window);
    if (!read.Fault.empty()) return TUsageError{std::string(ViewOption) + " " + read.Fault};
    result.Region = read.Region();
  } else {
    return TUsageError{std::string(ViewOption) + ": needs X Y SIDE, or a PNG file"};
  }
  if (std::count(Words.begin(), Words.end(), ViewOption) > 1) {
    return TUsageError{std::string(ViewOption) + ": given twice"};
  }
  // The limit, "--limit N" or "--limit=N" as --render takes it, by the iteration box's rules.
  std::optional<std::string_view> limit;
  for (auto at = Words.begin(); at != Words.end(); ++at) {
    if (!IsLimitOption(*at)) continue;
    if (limit) return TUsageError{std::string(LimitOption) + ": given twice"};
    if (*at != LimitOption) {
      limit = at->substr(LimitOption.size() + 1);
    } else if (at + 1 == Words.end()) {
      return TUsageError{std::string(LimitOption) + ": missing N"};
    } else {
      limit = *++at;
    }
    if (!ParseInteger(*limit)) {
      return TUsageError{std::string(LimitOption) + ": " + InvalidIntegerMessage(*limit)};
    }
  }
  if (limit) result.Limit = std::string(*limit);
  // Only Qt's own options may stand beside a view; the command line's would be lost on it.
  for (std::string_view other : Words) {
    if (other == ViewOption || IsLimitOption(other)) continue;
    if (SelectsCommandLine(std::vector<std::string_view>{other})) {
      return TUsageError{std::string(other.substr(0, other.find('='))) + ": not used with --view"};
    }
  }
  return result;
}
