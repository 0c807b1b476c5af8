// Whether the window has a display to start on: any of the display variables, or a platform
// chosen for Qt by variable or option; an empty variable is no display. Which displays Qt tries,
// and what is said when none opens.
#include "cli/display_check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

// Environment stands for the process's variables, Words for the command line, and Given for
// whether a display or platform must be seen.
struct TDisplayCase {
  const char* Name;
  std::map<std::string, std::string> Environment;
  std::vector<std::string_view> Words;
  bool Given;
};

// A variable set to an empty text is no display. -platform counts even as the value of another
// option, and -platformtheme is a different option that names no platform.
const TDisplayCase DisplayCases[] = {
    {"nothing", {}, {}, false},
    {"other_variables_and_qt_options", {{"HOME", "/root"}}, {"-style", "fusion"}, false},
    {"empty_display", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
    {"platform_as_a_value", {}, {"-style", "-platform"}, true},
    {"longer_option", {}, {"-platformtheme", "gtk"}, false},
    {"x11", {{"DISPLAY", ":0"}}, {}, true},
    {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
    {"platform_variable", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
    {"platform_option", {}, {"-platform", "offscreen"}, true},
    {"platform_option_two_dashes", {}, {"--platform", "offscreen"}, true},
    {"platform_option_attached", {}, {"-platform=offscreen"}, true},
};

// The environment that Lookup reads. Each test points it at its own case's map before calling into
// the code under test, and it stays null until then.
const std::map<std::string, std::string>* Current = nullptr;

// Answers like getenv, with null for a name that is not set. The text lives as long as the case's
// map, which sits in a static table.
const char* Lookup(const char* Name) {
  const auto found = Current->find(Name);
  return found == Current->end() ? nullptr : found->second.c_str();
}

class DisplayCheckTest : public ::testing::TestWithParam<TDisplayCase> {};

TEST_P(DisplayCheckTest, SeesADisplayOrAPlatform) {
  Current = &GetParam().Environment;
  EXPECT_EQ(DisplayGiven(GetParam().Words, Lookup), GetParam().Given);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayCheckTest, ::testing::ValuesIn(DisplayCases), CaseName());

// The displays Qt tries, as "x11 NAME (FROM)" or "wayland NAME (FROM) at SOCKET"; the platform
// chosen by option wins over the variable, which wins over the session's.
struct TTryCase {
  const char* Name;
  std::map<std::string, std::string> Environment;
  std::vector<std::string_view> Words;
  std::optional<std::vector<std::string>> Tried;  // empty: nothing to check
};

// A Wayland display comes before X11. Its socket is the runtime folder joined to its name, or the
// name itself when that is a path; with no runtime folder the socket is empty, and an X11 entry
// without a name is still tried. A Wayland session with no WAYLAND_DISPLAY tries wayland-0, named
// by nothing. A platform chosen by variable or option keeps only its own kinds, in the list's
// order, with arguments after a colon dropped. Offscreen, another platform in the list, or a
// handed-over socket give no list at all.
const TTryCase TryCases[] = {
    {"x11", {{"DISPLAY", ":99"}}, {}, {{"x11 :99 (DISPLAY)"}}},
    {"display_option", {{"DISPLAY", ":0"}}, {"-display", "host:7"}, {{"x11 host:7 (-display)"}}},
    {"display_option_attached", {}, {"--display=:3"}, {{"x11 :3 (-display)"}}},
    {"wayland_before_x11",
     {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", "/run/u"}},
     {},
     {{"wayland wayland-9 (WAYLAND_DISPLAY) at /run/u/wayland-9", "x11 :99 (DISPLAY)"}}},
    {"wayland_without_a_runtime_folder",
     {{"WAYLAND_DISPLAY", "wayland-9"}},
     {},
     {{"wayland wayland-9 (WAYLAND_DISPLAY) at ", "x11  (DISPLAY)"}}},
    {"wayland_by_path",
     {{"WAYLAND_DISPLAY", "/tmp/w"}},
     {},
     {{"wayland /tmp/w (WAYLAND_DISPLAY) at /tmp/w", "x11  (DISPLAY)"}}},
    {"wayland_session_default_socket",
     {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "/run/u"}},
     {},
     {{"wayland wayland-0 () at /run/u/wayland-0", "x11 :1 (DISPLAY)"}}},
    {"x11_session", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}}, {}, {{"x11 :1 (DISPLAY)"}}},
    {"platform_variable_alone",
     {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"QT_QPA_PLATFORM", "xcb"}},
     {},
     {{"x11 :1 (DISPLAY)"}}},
    {"platform_list_with_arguments",
     {{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "xcb:nograb;wayland-egl"}},
     {},
     {{"x11 :1 (DISPLAY)", "wayland wayland-0 () at "}}},
    {"platform_option_over_variable",
     {{"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "offscreen"}},
     {"-platform", "xcb"},
     {{"x11 :1 (DISPLAY)"}}},
    {"offscreen", {{"DISPLAY", ":1"}}, {"-platform", "offscreen"}, std::nullopt},
    {"other_platform_in_the_list", {{"QT_QPA_PLATFORM", "wayland;vnc"}}, {}, std::nullopt},
    {"handed_over_wayland_socket",
     {{"WAYLAND_DISPLAY", "wayland-1"}, {"WAYLAND_SOCKET", "5"}},
     {},
     std::nullopt},
};

// Puts a display in the form the expected texts use; only a Wayland display shows its socket.
std::string Describe(const TDisplay& Display) {
  if (Display.Kind == TDisplay::TKind::X11)
    return "x11 " + Display.Name + " (" + Display.NamedBy + ")";
  return "wayland " + Display.Name + " (" + Display.NamedBy + ") at " + Display.Socket;
}

class DisplaysToTryTest : public ::testing::TestWithParam<TTryCase> {};

TEST_P(DisplaysToTryTest, AreThoseQtTries) {
  Current = &GetParam().Environment;
  const auto tried = DisplaysToTry(GetParam().Words, Lookup);
  // Whether a list comes back must match before any list is compared.
  ASSERT_EQ(tried.has_value(), GetParam().Tried.has_value());
  if (!tried) return;
  std::vector<std::string> described;
  for (const TDisplay& display : *tried) described.push_back(Describe(display));
  EXPECT_EQ(described, *GetParam().Tried);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplaysToTryTest, ::testing::ValuesIn(TryCases), CaseName());

TEST(UnopenedDisplayMessage, NamesEachDisplayTriedAndWhereItsNameComesFrom) {
  // The fields are the kind, the name, what named it, and the socket, which X11 leaves empty.
  const TDisplay x11{TDisplay::TKind::X11, ":99", "DISPLAY", ""};
  const TDisplay wayland{TDisplay::TKind::Wayland, "wayland-9", "WAYLAND_DISPLAY", "/run/w"};
  const TDisplay unnamed{TDisplay::TKind::X11, "", "DISPLAY", ""};
  const std::string advice =
      " for the window; to draw a picture into a file, use ostrilo --render (see ostrilo --help)";
  EXPECT_EQ(UnopenedDisplayMessage("ostrilo", {x11}),
            "ostrilo: cannot open display ':99' (DISPLAY)" + advice);
  EXPECT_EQ(
      UnopenedDisplayMessage("ostrilo", {wayland, x11}),
      "ostrilo: cannot open display 'wayland-9' (WAYLAND_DISPLAY) or ':99' (DISPLAY)" + advice);
  // Qt's last resort, X11 without a name, is left out beside a display that was named.
  EXPECT_EQ(UnopenedDisplayMessage("ostrilo", {wayland, unnamed}),
            "ostrilo: cannot open display 'wayland-9' (WAYLAND_DISPLAY)" + advice);
  // When the unnamed X11 is the only display left, it is still named, as an empty name from
  // DISPLAY.
  EXPECT_EQ(UnopenedDisplayMessage("ostrilo", {unnamed}),
            "ostrilo: cannot open display '' (DISPLAY)" + advice);
}

}  // namespace
