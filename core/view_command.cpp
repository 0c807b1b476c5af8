#include "core/view_command.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace {
// A text longer than any view is not read at all.
constexpr std::size_t LongestView = 1000;

bool IsBlank(char C) {
  return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
}

// The words of a text, split at blanks and, where allowed, at commas.
std::vector<std::string_view> Words(std::string_view Text, bool Commas) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= Text.size(); ++i) {
    if (i == Text.size() || IsBlank(Text[i]) || (Commas && Text[i] == ',')) {
      if (i > start) words.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

// A decimal number of the plane: digits with an optional sign, point and exponent, read to the
// nearest double in every locale; no hexadecimal, no infinity, no NaN.
std::optional<double> PlaneNumber(std::string_view Word) {
  if (Word.starts_with('+')) Word.remove_prefix(1);
  for (char c : Word) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(Word.data(), Word.data() + Word.size(), value);
  if (error != std::errc() || end != Word.data() + Word.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<TPastedView> ViewOf(std::string_view X, std::string_view Y, std::string_view Side) {
  const std::optional<double> x = PlaneNumber(X), y = PlaneNumber(Y), side = PlaneNumber(Side);
  if (!x || !y || !side || !(*side > 0)) return std::nullopt;
  return TPastedView{{*x, *y, *side}, std::nullopt};
}
}  // namespace

std::string ExactNumberText(double Value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, Value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string ViewCommand(const TRegion& Region, std::int32_t Limit) {
  return "ostrilo --view " + ExactNumberText(Region.X) + " " + ExactNumberText(Region.Y) + " " +
         ExactNumberText(Region.Size) + " --limit " + std::to_string(Limit);
}

std::optional<TPastedView> ReadPastedView(std::string_view Text) {
  if (Text.size() > LongestView) return std::nullopt;
  std::vector<std::string_view> words = Words(Text, false);
  if (!words.empty() && (words.front() == "ostrilo" || words.front().ends_with("/ostrilo"))) {
    words.erase(words.begin());
  }
  if (!words.empty() && words.front() == "--view") {
    std::optional<std::string> limit;
    if (words.size() == 6 && words[4] == "--limit") {
      limit = std::string(words[5]);
    } else if (words.size() == 5 && words[4].starts_with("--limit=")) {
      limit = std::string(words[4].substr(8));
    } else if (words.size() != 4) {
      return std::nullopt;
    }
    std::optional<TPastedView> view = ViewOf(words[1], words[2], words[3]);
    if (view) view->Limit = limit;
    return view;
  }
  words = Words(Text, true);
  if (words.size() != 3 && words.size() != 4) return std::nullopt;
  std::optional<TPastedView> view = ViewOf(words[0], words[1], words[2]);
  if (view && words.size() == 4) view->Limit = std::string(words[3]);
  return view;
}
