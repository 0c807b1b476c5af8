// The view the window opens at, read from the words after the program's name before any part of
// the window starts: "--view X Y SIDE [--limit N]" (or "--limit=N"), or "--view FILE.png" for the
// view that one of our PNG files names. Rendering it is left to the window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "core/region.h"

struct TWindowView {
  TRegion Region{};
  // The limit as text, by the iteration box's rules; empty to keep the box's.
  std::optional<std::string> Limit;
};

// A PNG file's view deeper than the window's doubles reach (a deep picture's, or one the window
// would show as blocks): the message says so and gives the command line that renders it.
struct TTooDeep {
  std::string Message;
};

// No --view among the words (the window opens as always), the view, why the words are wrong, or
// why the window does not open the PNG file's view. Words that are not ours (Qt's own options)
// are left to the window.
std::variant<std::monostate, TWindowView, TUsageError, TTooDeep> ReadWindowView(
    const std::vector<std::string_view>& Words);
