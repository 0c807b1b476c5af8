// Whether the window has a display to start on, judged before any part of Qt starts, and what to
// say when it has none; starting the window is left to the entry routine.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's options on this machine: Words after the program's name, and the environment's
// value of a variable (null when it is not set).
using TEnvironment = const char* (*)(const char* Name);

// True when DISPLAY or WAYLAND_DISPLAY is set and not empty, or a platform is chosen for Qt
// (QT_QPA_PLATFORM, or the -platform option): Qt then has somewhere to try.
bool DisplayGiven(const std::vector<std::string_view>& Words, TEnvironment Environment);

// One line, without its end: there is no display, and --render draws into a file without one.
std::string NoDisplayMessage(std::string_view Program);

// A display that Qt may open the window on.
struct TDisplay {
  enum class TKind { X11, Wayland };
  TKind Kind = TKind::X11;
  // As the user gave it (":0", "wayland-0"); empty when DISPLAY is not set.
  std::string Name;
  // Where the name comes from: "DISPLAY", "-display", "WAYLAND_DISPLAY"; empty for Wayland's
  // default.
  std::string NamedBy;
  // For Wayland, the path of the compositor's socket; empty when it has none (XDG_RUNTIME_DIR is
  // not set for a name that is not a path).
  std::string Socket;
};

// The displays that Qt tries for the platform it picks: the -platform option, else
// QT_QPA_PLATFORM, else X11 with Wayland before it when WAYLAND_DISPLAY is set or the session is
// a Wayland one. The window starts only if one of them opens. Empty when Qt may start without any
// of these: a platform other than X11 and Wayland is chosen, or the compositor's connection is
// handed over ready-made (WAYLAND_SOCKET), which only the one who opens it may use.
std::optional<std::vector<TDisplay>> DisplaysToTry(const std::vector<std::string_view>& Words,
                                                   TEnvironment Environment);

// One line, without its end: none of the displays tried opens.
std::string UnopenedDisplayMessage(std::string_view Program, const std::vector<TDisplay>& Tried);
