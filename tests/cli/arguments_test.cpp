// The command line's words read into a request, the help, the version or a usage error: every
// rule that refuses a command line with its message, the defaults, negative numbers as values,
// and which words leave the program to its window.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cli/usage_cases.h"
#include "tests/support/test_names.h"

namespace {

// The views point into the strings of Words, so Words must outlive every use of them; a braced
// temporary passed in lasts only until the end of the statement that parses it.
std::vector<std::string_view> Views(const std::vector<std::string>& Words) {
  return {Words.begin(), Words.end()};
}

// Each parameter is a TUsageCase from UsageCases(), holding the words of a refused command line
// and the exact message it must be refused with.
class UsageErrorTest : public ::testing::TestWithParam<TUsageCase> {};

TEST_P(UsageErrorTest, NamesTheArgumentAndWhy) {
  // A refused line must give a TUsageError whose message matches word for word, and it must also
  // be a line that SelectsCommandLine picks; a rule that refuses words the selector would pass by
  // fails the last check.
  const TCommand command = ParseArguments(Views(GetParam().Words));
  // get_if yields null when the parse produced any other alternative, and the assertion stops the
  // test before the pointer is read.
  const TUsageError* error = std::get_if<TUsageError>(&command);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Message, GetParam().Message);
  EXPECT_TRUE(SelectsCommandLine(Views(GetParam().Words)));
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageErrorTest, ::testing::ValuesIn(UsageCases()), CaseName());

// Command lines without --render (the empty one the entry routine never passes on) read as
// errors.
TEST(Arguments, WithoutRenderItIsMissing) {
  // Neither line names --render: the first is empty and the second has only --output. Both must
  // give the same missing message.
  const std::vector<std::vector<std::string>> lines = {{}, {"--output", "a.png"}};
  for (const auto& words : lines) {
    const TCommand command = ParseArguments(Views(words));
    ASSERT_TRUE(std::holds_alternative<TUsageError>(command));
    EXPECT_EQ(std::get<TUsageError>(command).Message, "missing --render X Y SIDE");
  }
  // --render=1 carries one value attached and leaves 2 and 3 as loose words. The line is refused
  // for its count of numbers rather than as missing, so an attached value still counts as --render
  // being given.
  const TCommand attached = ParseArguments(Views({"--render=1", "2", "3", "--output", "a.png"}));
  ASSERT_TRUE(std::holds_alternative<TUsageError>(attached));
  EXPECT_EQ(std::get<TUsageError>(attached).Message, "--render: needs three numbers: X Y SIDE");
}

// Name titles the test, Words is the command line, and Expected is the whole request the parse
// must produce, compared field by field below.
struct TRequestCase {
  const char* Name;
  std::vector<std::string> Words;
  TRenderRequest Expected;
};

// Expected gives, in order, the region {X, Y, SIDE}, limit, width, height, part, threads, output,
// format, quiet and any deep form. The first case shows the defaults: limit 1000, a 400 by 400
// picture, no part, threads 0. $3E8 and 0x10 read as hexadecimal, 1000 and 16; one --size number
// makes a square; the format follows the extension in any case; --quiet.bmp after --output is a
// file name; 4.9e-324 reads as the smallest subnormal; 1e-1000, too small for a double, leaves
// Region.Size at 0 while the deep form keeps its text.
const TRequestCase RequestCases[] = {
    {"defaults_and_negative_numbers",
     {"--render", "-2.5", "-2", "4", "--output", "a.bmp"},
     {{-2.5, -2.0, 4.0}, 1000, 400, 400, std::nullopt, 0, "a.bmp", TImageFormat::Bmp, false}},
    {"every_option_in_any_order",
     {"--output", "deep/zoom.PNG", "--quiet", "--threads", "3", "--size", "1000", "--limit", "$3E8",
      "--part", "2/3", "--render", "4.16333634234434E-17", "-0.5", "1e-3"},
     {{4.16333634234434E-17, -0.5, 1e-3},
      1000,
      1000,
      1000,
      TPart{2, 3},
      3,
      "deep/zoom.PNG",
      TImageFormat::Png,
      true}},
    {"values_after_equals",
     {"--render", "0", "0", "1", "--output=x.Bmp", "--size=257x3", "--limit=0x10", "--threads=1"},
     {{0, 0, 1}, 16, 257, 3, std::nullopt, 1, "x.Bmp", TImageFormat::Bmp, false}},
    {"largest_limit_and_extreme_sizes",
     {"--limit", "2147483647", "--size", "1000000x1000000", "--render", "+1", ".5", "5.",
      "--output", "p.png"},
     {{1, 0.5, 5},
      2147483647,
      1000000,
      1000000,
      std::nullopt,
      0,
      "p.png",
      TImageFormat::Png,
      false}},
    {"smallest_limit_and_size_with_capital_x",
     {"--render", "0", "0", "1", "--limit", "1", "--size", "4X3", "--output", "p.png"},
     {{0, 0, 1}, 1, 4, 3, std::nullopt, 0, "p.png", TImageFormat::Png, false}},
    {"largest_bmp",
     {"--render", "0", "0", "1", "--size", "1000000x1431", "--output", "p.bmp"},
     {{0, 0, 1}, 1000, 1000000, 1431, std::nullopt, 0, "p.bmp", TImageFormat::Bmp, false}},
    {"smallest_size_and_most_threads",
     {"--render", "-0.75", "0.1", "4.9e-324", "--size", "1", "--threads", "1024", "--output",
      "--quiet.bmp"},
     {{-0.75, 0.1, std::numeric_limits<double>::denorm_min()},
      1000,
      1,
      1,
      std::nullopt,
      1024,
      "--quiet.bmp",
      TImageFormat::Bmp,
      false}},
    {"last_of_as_many_parts_as_rows",
     {"--render", "0", "0", "1", "--size", "5x3", "--part", "2/3", "--output", "p.png"},
     {{0, 0, 1}, 1000, 5, 3, TPart{2, 3}, 0, "p.png", TImageFormat::Png, false}},
    // Deep views keep their texts as written. Each precision is the default worked out by hand:
    // ceil(log2(W * max(|X|, |Y|, |X + SIDE|, |Y + SIDE * H / W|, 1) / SIDE)) + 32 bits, rounded
    // up to a multiple of 64.
    // log2(24 / 1e-1000) = 3326.5, so 3327 + 32 = 3359, and 3392 bits.
    {"side_too_small_for_a_double_is_deep",
     {"--render", "-0.75", "0.1", "1e-1000", "--size", "24x16", "--limit", "300", "--output",
      "d.png"},
     {{-0.75, 0.1, 0},
      300,
      24,
      16,
      std::nullopt,
      0,
      "d.png",
      TImageFormat::Png,
      false,
      TDeepNumbers{"-0.75", "0.1", "1e-1000", 3392}}},
    // Pixels 2.5e-17 apart, below a double's spacing near 0.74; log2(400 / 1e-14) = 55.2, so
    // 56 + 32 = 88, and 128 bits.
    {"mosaic_view_is_deep",
     {"--render", "-0.743643887037151", "0.131825904205330", "1e-14", "--output", "d.bmp"},
     {{-0.743643887037151, 0.131825904205330, 1e-14},
      1000,
      400,
      400,
      std::nullopt,
      0,
      "d.bmp",
      TImageFormat::Bmp,
      false,
      TDeepNumbers{"-0.743643887037151", "0.131825904205330", "1e-14", 128}}},
    // A view above the wall is deep only when a precision is asked for.
    {"precision_makes_any_view_deep",
     {"--render", "-2.5", "-2", "4.0", "--precision", "64", "--part", "0/2", "--output", "d.png"},
     {{-2.5, -2, 4},
      1000,
      400,
      400,
      TPart{0, 2},
      0,
      "d.png",
      TImageFormat::Png,
      false,
      TDeepNumbers{"-2.5", "-2", "4.0", 64}}},
    {"largest_precision",
     {"--render", "-2.5", "-2", "4", "--precision=100000", "--output", "d.png"},
     {{-2.5, -2, 4},
      1000,
      400,
      400,
      std::nullopt,
      0,
      "d.png",
      TImageFormat::Png,
      false,
      TDeepNumbers{"-2.5", "-2", "4", 100000}}},
};

class RequestTest : public ::testing::TestWithParam<TRequestCase> {};

TEST_P(RequestTest, ReadsEveryField) {
  const TCommand command = ParseArguments(Views(GetParam().Words));
  const TRenderRequest* request = std::get_if<TRenderRequest>(&command);
  // The streamed message is built only when the assertion fails, to show the rule that refused the
  // line.
  ASSERT_NE(request, nullptr) << std::get<TUsageError>(command).Message;
  const TRenderRequest& expected = GetParam().Expected;
  EXPECT_EQ(request->Region.X, expected.Region.X);
  EXPECT_EQ(request->Region.Y, expected.Region.Y);
  EXPECT_EQ(request->Region.Size, expected.Region.Size);
  EXPECT_EQ(request->Limit, expected.Limit);
  EXPECT_EQ(request->Width, expected.Width);
  EXPECT_EQ(request->Height, expected.Height);
  EXPECT_EQ(request->Part, expected.Part);
  EXPECT_EQ(request->Threads, expected.Threads);
  EXPECT_EQ(request->Output, expected.Output);
  EXPECT_EQ(request->Format, expected.Format);
  EXPECT_EQ(request->Quiet, expected.Quiet);
  // Whether a deep form exists must match. Its texts and precision are compared only when both
  // sides have one, so a missing one is reported by this line and never dereferenced.
  EXPECT_EQ(request->Deep.has_value(), expected.Deep.has_value());
  if (request->Deep && expected.Deep) {
    EXPECT_EQ(request->Deep->X, expected.Deep->X);
    EXPECT_EQ(request->Deep->Y, expected.Deep->Y);
    EXPECT_EQ(request->Deep->Side, expected.Deep->Side);
    EXPECT_EQ(request->Deep->Precision, expected.Deep->Precision);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestTest, ::testing::ValuesIn(RequestCases), CaseName());

// A number of a view holds up to 100,000 characters, every one kept for a deep picture; one more
// is refused, named by its length rather than quoted.
TEST(Arguments, LongNumbers) {
  // Builds a number of exactly Length characters: "-0.75" has 5, then come Length - 6 zeros and a
  // final 1, so Length 100000 gives 5 + 99994 + 1.
  const auto number = [](std::size_t Length) {
    return "-0.75" + std::string(Length - 6, '0') + "1";
  };
  // place selects which of X, Y and SIDE carries the long number; the other two keep their short
  // values.
  for (const std::size_t place : {0, 1, 2}) {
    SCOPED_TRACE(place);
    // --precision 128 makes the view deep whatever its numbers, so the long texts are kept in
    // Deep.
    std::vector<std::string> words = {"--render",    "-0.75", "0.1",      "1e-20",
                                      "--precision", "128",   "--output", "d.png"};
    const std::string longest = number(100000);
    ASSERT_EQ(longest.size(), 100000u);
    // For SIDE the leading minus is dropped and a 1 is appended, which keeps the length at 99999 +
    // 1 = 100000 while giving a positive side.
    words[1 + place] = place == 2 ? longest.substr(1) + "1" : longest;
    const TCommand read = ParseArguments(Views(words));
    const TRenderRequest* request = std::get_if<TRenderRequest>(&read);
    ASSERT_NE(request, nullptr) << std::get<TUsageError>(read).Message;
    ASSERT_TRUE(request->Deep);
    // The kept texts are gathered in the order of place so that the one under test can be picked
    // out.
    const std::string kept[] = {request->Deep->X, request->Deep->Y, request->Deep->Side};
    EXPECT_EQ(kept[place], words[1 + place]);

    // One character more, 100001 in all, is one past the most allowed and must be refused with its
    // length rather than its text.
    words[1 + place] += "1";
    const TCommand refused = ParseArguments(Views(words));
    ASSERT_TRUE(std::holds_alternative<TUsageError>(refused));
    const char* names[] = {"X", "Y", "SIDE"};
    EXPECT_EQ(std::get<TUsageError>(refused).Message,
              std::string("--render ") + names[place] +
                  ": a number of 100001 characters, above the most a view's number may have, "
                  "100000");
  }
}

struct TJoinCase {
  const char* Name;
  std::vector<std::string> Words;
  TJoinRequest Expected;
};

// --join takes every following word as a part up to the next option, keeping "-" and a name with a
// space as parts. The format follows the output's extension in any case, and --output may come
// before --join.
const TJoinCase JoinCases[] = {
    {"parts_up_to_the_next_option",
     {"--join", "a.png", "-", "c d.png", "--quiet", "--output", "w.BMP"},
     {{"a.png", "-", "c d.png"}, "w.BMP", TImageFormat::Bmp, true}},
    {"output_first",
     {"--output", "w.png", "--join", "p.png"},
     {{"p.png"}, "w.png", TImageFormat::Png, false}},
};

class JoinRequestTest : public ::testing::TestWithParam<TJoinCase> {};

TEST_P(JoinRequestTest, ReadsEveryField) {
  const TCommand command = ParseArguments(Views(GetParam().Words));
  const TJoinRequest* request = std::get_if<TJoinRequest>(&command);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->Parts, GetParam().Expected.Parts);
  EXPECT_EQ(request->Output, GetParam().Expected.Output);
  EXPECT_EQ(request->Format, GetParam().Expected.Format);
  EXPECT_EQ(request->Quiet, GetParam().Expected.Quiet);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinRequestTest, ::testing::ValuesIn(JoinCases), CaseName());

// FirstLimit and LastLimit are the two limits the request and its TFilm must carry, First and Last
// are the frames the range selects, and Frame3 is the file name the pattern gives frame 3.
struct TFilmCase {
  const char* Name;
  std::vector<std::string> Words;
  TRegion Target;
  std::int32_t Frames;
  std::int32_t FirstLimit;
  std::int32_t LastLimit;
  std::int32_t First;
  std::int32_t Last;
  bool List;
  const char* Frame3;  // frame 3's file name; "" for a list without --output
  TImageFormat Format;
};

// Without --range the frames run from 0 to Frames - 1, which is 299 for 300 frames; without a
// second limit both ends keep 1000. "$3E8:20000" gives a first limit of 1000 and a last of 20000,
// --range=3-7 gives frames 3 to 7, and %05d pads frame 3 to 00003. --list needs no --output and
// keeps the default PNG format.
const TFilmCase FilmCases[] = {
    {"constant_limit_every_frame",
     {"--film", "-0.748", "0.095", "0.006", "--frames", "300", "--output", "f/zoom-%05d.png"},
     {-0.748, 0.095, 0.006},
     300,
     1000,
     1000,
     0,
     299,
     false,
     "f/zoom-00003.png",
     TImageFormat::Png},
    {"growing_limit_range_and_bmp",
     {"--limit", "$3E8:20000", "--range=3-7", "--frames=8", "--film", "-1", ".5", "1e-3",
      "--output=%d.BMP", "--size", "64x48", "--quiet"},
     {-1, 0.5, 1e-3},
     8,
     1000,
     20000,
     3,
     7,
     false,
     "3.BMP",
     TImageFormat::Bmp},
    {"list_needs_no_output",
     {"--film", "0", "0", "1", "--frames", "1", "--list", "--range", "0-0"},
     {0, 0, 1},
     1,
     1000,
     1000,
     0,
     0,
     true,
     "",
     TImageFormat::Png},
};

class FilmRequestTest : public ::testing::TestWithParam<TFilmCase> {};

TEST_P(FilmRequestTest, ReadsEveryField) {
  const TFilmCase& c = GetParam();
  const TCommand command = ParseArguments(Views(c.Words));
  const TFilmRequest* request = std::get_if<TFilmRequest>(&command);
  ASSERT_NE(request, nullptr) << std::get<TUsageError>(command).Message;
  EXPECT_EQ(request->Frame.Region.X, c.Target.X);
  EXPECT_EQ(request->Frame.Region.Y, c.Target.Y);
  EXPECT_EQ(request->Frame.Region.Size, c.Target.Size);
  EXPECT_EQ(request->Frames, c.Frames);
  EXPECT_EQ(request->Frame.Limit, c.FirstLimit);
  EXPECT_EQ(request->LastLimit, c.LastLimit);
  EXPECT_EQ(request->First, c.First);
  EXPECT_EQ(request->Last, c.Last);
  EXPECT_EQ(request->List, c.List);
  EXPECT_EQ(request->Frame.Format, c.Format);
  // An empty Frame3 marks a list without a pattern, where no file name is checked.
  if (*c.Frame3) {
    EXPECT_EQ(FrameFileName(request->Pattern, 3), c.Frame3);
  }
  // FilmOf must carry the picture size and both limits of the request into the film.
  const TFilm film = FilmOf(*request);
  EXPECT_EQ(film.Width, request->Frame.Width);
  EXPECT_EQ(film.Height, request->Frame.Height);
  EXPECT_EQ(film.FirstLimit, c.FirstLimit);
  EXPECT_EQ(film.LastLimit, c.LastLimit);
}

INSTANTIATE_TEST_SUITE_P(Cases, FilmRequestTest, ::testing::ValuesIn(FilmCases), CaseName());

struct TInfoCase {
  const char* Name;
  std::vector<std::string> Words;
  bool Help;  // else the version
};

// --help and --version end the reading even after a complete render or join request.
const TInfoCase InfoCases[] = {
    {"help", {"--help"}, true},
    {"short_help", {"-h"}, true},
    {"version", {"--version"}, false},
    {"help_after_a_request", {"--render", "1", "2", "3", "--output", "a.bmp", "--help"}, true},
    {"version_after_a_request", {"--join", "a.png", "--version"}, false},
};

class InfoTest : public ::testing::TestWithParam<TInfoCase> {};

TEST_P(InfoTest, EndsTheReading) {
  const TCommand command = ParseArguments(Views(GetParam().Words));
  if (GetParam().Help) {
    EXPECT_TRUE(std::holds_alternative<THelpRequest>(command));
  } else {
    EXPECT_TRUE(std::holds_alternative<TVersionRequest>(command));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoTest, ::testing::ValuesIn(InfoCases), CaseName());

struct TSelectCase {
  const char* Name;
  std::vector<std::string> Words;
  bool Selects;
};

// Qt's own options, when alone, leave the words to the window. Any of the program's options
// selects the command line: with its value attached or not, after Qt options, or even where a Qt
// option's value would stand, as --quiet after -platform. A longer word that only begins with an
// option, such as --helpful, selects nothing.
const TSelectCase SelectCases[] = {
    {"no_words", {}, false},
    {"qt_platform", {"-platform", "offscreen"}, false},
    {"qt_style_double_dash", {"--style", "fusion"}, false},
    {"own_options_without_render", {"--size", "5", "--output", "a.png"}, true},
    {"render_attached", {"--render=1"}, true},
    {"size_attached", {"-style", "fusion", "--size=5"}, true},
    {"join", {"--join"}, true},
    {"longer_word", {"--helpful"}, false},
    {"own_option_as_a_qt_value", {"-platform", "--quiet"}, true},
    {"render_after_qt_options", {"-style", "fusion", "--render"}, true},
    {"help", {"--help"}, true},
    {"short_help", {"-h"}, true},
    {"version", {"--version"}, true},
    {"film", {"--film"}, true},
    {"frames_attached", {"--frames=3"}, true},
    {"range", {"-style", "fusion", "--range", "1-2"}, true},
    {"list", {"--list"}, true},
    {"find", {"--find"}, true},
    {"depth_attached", {"-style", "fusion", "--depth=2"}, true},
};

// View holds the texts exactly as written with precision 0, since the test compares the whole
// TDeepNumbers.
struct TFindCase {
  const char* Name;
  std::vector<std::string> Words;
  TDeepNumbers View;
  std::int32_t Limit;
  std::int32_t Depth;
};

// With no options the limit is 1000 and the depth 1. --limit=0x186A0 gives 100000, and --depth 20
// may come before --find.
const TFindCase FindCases[] = {
    // The texts are kept as written, however deep.
    {"defaults", {"--find", "-1.76", "-0.005", "0.01"}, {"-1.76", "-0.005", "0.01", 0}, 1000, 1},
    {"deep_with_limit_and_depth",
     {"--depth", "20", "--find", "-0.7436438870371588707781", "+.13182590420531", "1E-400",
      "--limit=0x186A0"},
     {"-0.7436438870371588707781", "+.13182590420531", "1E-400", 0},
     100000,
     20},
};

class FindRequestTest : public ::testing::TestWithParam<TFindCase> {};

TEST_P(FindRequestTest, ReadsEveryField) {
  const TFindCase& c = GetParam();
  const TCommand command = ParseArguments(Views(c.Words));
  const TFindRequest* request = std::get_if<TFindRequest>(&command);
  ASSERT_NE(request, nullptr) << std::get<TUsageError>(command).Message;
  EXPECT_EQ(request->View, c.View);
  EXPECT_EQ(request->Limit, c.Limit);
  EXPECT_EQ(request->Depth, c.Depth);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindRequestTest, ::testing::ValuesIn(FindCases), CaseName());

class SelectTest : public ::testing::TestWithParam<TSelectCase> {};

// The selector is checked alone here; the usage cases above also check it on refused lines.
TEST_P(SelectTest, OnlyTheCommandLinesOwnOptionsSelectIt) {
  EXPECT_EQ(SelectsCommandLine(Views(GetParam().Words)), GetParam().Selects);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectTest, ::testing::ValuesIn(SelectCases), CaseName());

}  // namespace
