// Whether the window has a display to start on: any of the display variables, or a platform
// chosen for Qt by variable or option; an empty variable is no display.
#include "cli/display_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/test_names.h"

namespace {

struct TDisplayCase {
  const char* Name;
  std::map<std::string, std::string> Environment;
  std::vector<std::string_view> Words;
  bool Given;
};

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

const std::map<std::string, std::string>* Current = nullptr;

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

}  // namespace
