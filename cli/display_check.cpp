#include "cli/display_check.h"

#include <algorithm>

#include "core/quoted.h"

namespace {
// The value of one of Qt's options: "-name value", "--name value" or "-name=value"; empty when
// the option is not given.
std::optional<std::string_view> QtOption(const std::vector<std::string_view>& Words,
                                         std::string_view Name) {
  for (auto word = Words.begin(); word != Words.end(); ++word) {
    std::string_view text = *word;
    if (text.starts_with("--")) text.remove_prefix(1);
    if (!text.starts_with('-') || text.substr(1, Name.size()) != Name) continue;
    text.remove_prefix(1 + Name.size());
    if (text.starts_with('=')) return text.substr(1);
    if (text.empty()) return word + 1 == Words.end() ? std::string_view() : word[1];
  }
  return std::nullopt;
}

std::string Variable(TEnvironment Environment, const char* Name) {
  const char* value = Environment(Name);
  return value == nullptr ? std::string() : std::string(value);
}

TDisplay X11Display(const std::vector<std::string_view>& Words, TEnvironment Environment) {
  if (const auto option = QtOption(Words, "display")) {
    return {TDisplay::TKind::X11, std::string(*option), "-display", {}};
  }
  return {TDisplay::TKind::X11, Variable(Environment, "DISPLAY"), "DISPLAY", {}};
}

// As libwayland-client finds the socket: WAYLAND_DISPLAY, "wayland-0" when it is not set, taken
// as a path when absolute and otherwise inside XDG_RUNTIME_DIR.
TDisplay WaylandDisplay(TEnvironment Environment) {
  TDisplay display{
      TDisplay::TKind::Wayland, Variable(Environment, "WAYLAND_DISPLAY"), "WAYLAND_DISPLAY", {}};
  if (display.Name.empty()) {
    display.Name = "wayland-0";
    display.NamedBy.clear();
  }
  const std::string folder = Variable(Environment, "XDG_RUNTIME_DIR");
  if (display.Name.starts_with('/')) {
    display.Socket = display.Name;
  } else if (!folder.empty()) {
    display.Socket = folder + "/" + display.Name;
  }
  return display;
}
}  // namespace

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

std::optional<std::vector<TDisplay>> DisplaysToTry(const std::vector<std::string_view>& Words,
                                                   TEnvironment Environment) {
  std::string platforms(QtOption(Words, "platform").value_or(""));
  if (platforms.empty()) platforms = Variable(Environment, "QT_QPA_PLATFORM");
  const bool waylandSession = !Variable(Environment, "WAYLAND_DISPLAY").empty() ||
                              Variable(Environment, "XDG_SESSION_TYPE") == "wayland";
  if (platforms.empty()) platforms = waylandSession ? "wayland;xcb" : "xcb";
  // A list of names separated by ";", each with its own arguments after ":".
  std::vector<TDisplay> displays;
  for (std::size_t start = 0; start <= platforms.size();) {
    const std::size_t end = std::min(platforms.find(';', start), platforms.size());
    const std::string_view entry = std::string_view(platforms).substr(start, end - start);
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name == "xcb") {
      displays.push_back(X11Display(Words, Environment));
    } else if (name.starts_with("wayland") && Environment("WAYLAND_SOCKET") == nullptr) {
      displays.push_back(WaylandDisplay(Environment));
    } else {
      return std::nullopt;
    }
    start = end + 1;
  }
  return displays;
}

std::string UnopenedDisplayMessage(std::string_view Program, const std::vector<TDisplay>& Tried) {
  const std::string program(Program);
  std::string names;
  for (const TDisplay& display : Tried) {
    // An X11 display without a name was tried only after another one, as Qt's last resort.
    if (display.Name.empty() && Tried.size() > 1) continue;
    if (!names.empty()) names += " or ";
    names += Quoted(display.Name);
    if (!display.NamedBy.empty()) names += " (" + display.NamedBy + ")";
  }
  return program + ": cannot open display " + names +
         " for the window; to draw a picture into a file, use " + program + " --render (see " +
         program + " --help)";
}
