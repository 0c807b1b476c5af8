// A view as text that travels: the command line that renders it, which the window copies, and
// the texts a paste accepts. Rendering the view, and where the text comes from, are left to the
// callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/region.h"

// "ostrilo --view X Y SIDE --limit N", the numbers exact (PlaneNumberText).
std::string ViewCommand(const TRegion& Region, std::int32_t Limit);

struct TPastedView {
  TRegion Region{};
  // The limit the text gives, still as text: it follows the iteration box's rules, which the
  // window applies; empty when the text gives none.
  std::optional<std::string> Limit;
};

// A pasted text read: the view, or why it is none.
struct TPasteReading {
  std::optional<TPastedView> View;
  // The word that breaks the rules and how, in the command line's words ("SIDE: '0' is not
  // greater than 0"); empty when the text does not even have a view's shape.
  std::string Fault;
};

// Reads a pasted view: the copied form ("ostrilo --view X Y SIDE [--limit N]", the program's
// name optional), or three or four plain numbers "X Y SIDE [LIMIT]" separated by spaces or
// commas. X, Y and SIDE follow the rules of ReadViewNumbers for the window, as the command line's
// --view does. Blanks and line ends around the text and between its words are allowed.
TPasteReading ReadPastedView(std::string_view Text);

// What a paste that is not a view is told.
inline constexpr const char* PastedViewExpected =
    "The clipboard holds no view. A view is copied as \"ostrilo --view X Y SIDE --limit N\", "
    "or written as three or four numbers: X Y SIDE [LIMIT].";

// The text of the box for a refused paste: PastedViewExpected, and the fault on a line of its own.
std::string PastedViewRefusal(const std::string& Fault);
