/*
 * Builds the command line that reproduces a view and reads pasted text back into one.
 * ReadPastedView splits the text at blanks and drops a leading program name. It then tries the
 * copied "--view" form; failing that, it splits again, this time at commas too, and takes three or
 * four plain words. Both forms pass X, Y and SIDE to ReadViewNumbers through ViewOf, and the limit
 * is carried on as unchecked text. PastedViewRefusal turns a reading's fault into the text of the
 * box.
 */
#include "core/view_command.h"

#include <vector>

#include "core/plane_number.h"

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
  // Running i up to the size closes the last word. A word is taken only when i > start, so runs of
  // separators give no empty words: "1,,2" with commas gives "1" and "2".
  for (std::size_t i = 0; i <= Text.size(); ++i) {
    if (i == Text.size() || IsBlank(Text[i]) || (Commas && Text[i] == ',')) {
      if (i > start) words.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

// ViewOf leaves Limit empty for its callers to fill; a fault keeps its text but gives no view.
TPasteReading ViewOf(std::string_view X, std::string_view Y, std::string_view Side) {
  const TViewNumbers read = ReadViewNumbers(X, Y, Side, TViewUse::Window);
  if (!read.Fault.empty()) return {std::nullopt, read.Fault};
  return {TPastedView{read.Region(), std::nullopt}, {}};
}
}  // namespace

std::string ViewCommand(const TRegion& Region, std::int32_t Limit) {
  return "ostrilo --view " + PlaneNumberText(Region.X) + " " + PlaneNumberText(Region.Y) + " " +
         PlaneNumberText(Region.Size) + " --limit " + std::to_string(Limit);
}

TPasteReading ReadPastedView(std::string_view Text) {
  // An empty reading has no fault, so the refusal shows PastedViewExpected alone.
  if (Text.size() > LongestView) return {};
  std::vector<std::string_view> words = Words(Text, false);
  if (!words.empty() && (words.front() == "ostrilo" || words.front().ends_with("/ostrilo"))) {
    words.erase(words.begin());
  }
  if (!words.empty() && words.front() == "--view") {
    std::optional<std::string> limit;
    // "--view X Y SIDE" is four words, "--limit N" adds two and "--limit=N" adds one. For "--view
    // 0 0 4 --limit=500" there are five words, and substr(8) gives "500".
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
  // Splitting again from the whole text lets "1, 2, 3" read as three words.
  words = Words(Text, true);
  if (words.size() != 3 && words.size() != 4) return {};
  TPasteReading read = ViewOf(words[0], words[1], words[2]);
  if (read.View && words.size() == 4) read.View->Limit = std::string(words[3]);
  return read;
}

// A fault such as "SIDE: '0' is not greater than 0" goes on its own line and ends with a full
// stop.
std::string PastedViewRefusal(const std::string& Fault) {
  return Fault.empty() ? std::string(PastedViewExpected)
                       : PastedViewExpected + ("\n" + Fault + ".");
}
