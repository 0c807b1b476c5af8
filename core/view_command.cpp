#include "core/view_command.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <variant>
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

std::string Quoted(std::string_view Word) {
  std::string quoted(1, '\'');
  quoted.append(Word);
  quoted += '\'';
  return quoted;
}

// A decimal number of the plane: digits with an optional sign, point and exponent, read to the
// nearest double in every locale; no hexadecimal, no infinity, no NaN. Otherwise why not, as the
// command line says it.
std::variant<double, std::string> PlaneNumber(std::string_view Word) {
  const std::string_view text = Word;
  if (Word.starts_with('+')) Word.remove_prefix(1);
  for (char c : Word) {
    const bool allowed =
        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
    if (!allowed) return Quoted(text) + " is not a number";
  }
  const char* const end = Word.data() + Word.size();
  double value = 0;
  const auto [last, error] = std::from_chars(Word.data(), end, value);
  if (error == std::errc::result_out_of_range && last == end) {
    // Beyond the double range either way: long double's wider range tells which way.
    long double wide = 0;
    const bool tiny = std::from_chars(Word.data(), end, wide).ec == std::errc() && wide != 0 &&
                      std::fabs(wide) < 1;
    return Quoted(text) + (tiny ? " is too small: it rounds to 0" : " is not a finite number");
  }
  if (error != std::errc() || last != end) return Quoted(text) + " is not a number";
  return value;
}

TPasteReading ViewOf(std::string_view X, std::string_view Y, std::string_view Side) {
  const std::string_view texts[] = {X, Y, Side};
  const char* const names[] = {"X", "Y", "SIDE"};
  double values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto number = PlaneNumber(texts[i]);
    std::string fault;
    if (const std::string* reason = std::get_if<std::string>(&number)) {
      fault = *reason;
    } else {
      values[i] = std::get<double>(number);
      if (i == 2 && !(values[i] > 0)) fault = Quoted(texts[i]) + " is not greater than 0";
      if (i == 2 && values[i] > 0 && !MagnificationFits(values[i]))
        fault = Quoted(texts[i]) + " " + SideTooSmallToMagnify;
    }
    if (!fault.empty()) return {std::nullopt, names[i] + std::string(": ") + fault};
  }
  return {TPastedView{{values[0], values[1], values[2]}, std::nullopt}, {}};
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

TPasteReading ReadPastedView(std::string_view Text) {
  if (Text.size() > LongestView) return {};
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
      return {};
    }
    TPasteReading read = ViewOf(words[1], words[2], words[3]);
    if (read.View) read.View->Limit = limit;
    return read;
  }
  words = Words(Text, true);
  if (words.size() != 3 && words.size() != 4) return {};
  TPasteReading read = ViewOf(words[0], words[1], words[2]);
  if (read.View && words.size() == 4) read.View->Limit = std::string(words[3]);
  return read;
}

std::string PastedViewRefusal(const std::string& Fault) {
  return Fault.empty() ? std::string(PastedViewExpected)
                       : PastedViewExpected + ("\n" + Fault + ".");
}
