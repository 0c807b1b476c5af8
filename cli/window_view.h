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

// No --view among the words (the window opens as always), the view, or why the words are wrong.
// Words that are not ours (Qt's own options) are left to the window.
std::variant<std::monostate, TWindowView, TUsageError> ReadWindowView(
    const std::vector<std::string_view>& Words);
