#include "cli/display_check.h"

#include <algorithm>

bool DisplayGiven(const std::vector<std::string_view>& Words, TEnvironment Environment) {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = Environment(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  // Qt reads its options with one dash or two, the value after a space or an equals sign.
  return std::any_of(Words.begin(), Words.end(), [](std::string_view Word) {
    if (Word.starts_with("--")) Word.remove_prefix(1);
    return Word == "-platform" || Word.starts_with("-platform=");
  });
}

std::string NoDisplayMessage(std::string_view Program) {
  const std::string program(Program);
  return program +
         ": no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
         "to draw a picture into a file, use " +
         program + " --render (see " + program + " --help)";
}
