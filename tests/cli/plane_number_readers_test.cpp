// Every reader of a view's numbers through the same table: --render, the window's --view, a
// pasted view and a PNG file's view text each accept the same texts as the same doubles and
// refuse the same texts for the same reason; only a SIDE too small for a double parts them, as
// the command line draws it as a deep picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/view_text.h"
#include "cli/window_view.h"
#include "core/view_command.h"
#include "tests/support/test_names.h"

namespace {

enum class TPlace { X, Y, Side };

struct TReaderCase {
  const char* Name;
  TPlace Place;  // the other two numbers are -0.5 0 1
  const char* Text;
  std::optional<double> Value;  // empty: refused
  const char* Fault;            // when refused: the number's name, its text and why
  // Refused by the window's readers but read by the command line, as a deep picture's SIDE
  // whose double is Value.
  std::optional<double> Deep = std::nullopt;
};

const TReaderCase ReaderCases[] = {
    {"decimal", TPlace::X, "-0.748", -0.748, ""},
    {"edit_box_text", TPlace::Y, "4.16333634234434E-17", 4.16333634234434E-17, ""},
    {"plus_sign", TPlace::X, "+0.25", 0.25, ""},
    {"no_leading_digit", TPlace::Side, ".5", 0.5, ""},
    {"no_trailing_digit", TPlace::Side, "5.", 5, ""},
    {"tie_to_even", TPlace::X, "9007199254740993", 9007199254740992.0, ""},
    {"subnormal", TPlace::X, "4.9e-324", std::numeric_limits<double>::denorm_min(), ""},
    {"x_too_small_for_a_double_reads_as_0", TPlace::X, "1e-400", 0.0, ""},
    {"y_too_small_for_a_double_reads_as_minus_0", TPlace::Y, "-2.4e-324", -0.0, ""},
    {"two_signs", TPlace::X, "+-5", std::nullopt, "X: '+-5' is not a number"},
    {"two_signs_the_other_way", TPlace::Y, "-+5", std::nullopt, "Y: '-+5' is not a number"},
    {"side_too_small_for_a_double", TPlace::Side, "1e-400", std::nullopt,
     "SIDE: '1e-400' is too small: it rounds to 0", 0.0},
    {"infinity", TPlace::Y, "inf", std::nullopt, "Y: 'inf' is not a finite number"},
    {"not_a_number", TPlace::X, "NaN", std::nullopt, "X: 'NaN' is not a finite number"},
    {"overflowing", TPlace::X, "1e400", std::nullopt, "X: '1e400' is not a finite number"},
    {"hexadecimal", TPlace::X, "0x1p-2", std::nullopt, "X: '0x1p-2' is not a decimal number"},
    {"decimal_comma", TPlace::X, "1,5", std::nullopt, "X: '1,5' is not a number"},
    {"trailing_letter", TPlace::Side, "1x", std::nullopt, "SIDE: '1x' is not a number"},
    {"exponent_alone", TPlace::Y, "e5", std::nullopt, "Y: 'e5' is not a number"},
    {"side_0", TPlace::Side, "0", std::nullopt, "SIDE: '0' is not greater than 0"},
    {"side_negative", TPlace::Side, "-0.006", std::nullopt, "SIDE: '-0.006' is not greater than 0"},
};

// What a reader made of X Y SIDE: the region, or the message it gives (none from a PNG file's
// view, which is refused without one).
struct TOutcome {
  std::optional<TRegion> Region;
  std::optional<std::string> Message;
};

struct TReader {
  const char* Name;
  bool Deep;           // draws views past the doubles' reach
  std::string Prefix;  // before the fault in the reader's message
  std::function<TOutcome(const std::string& X, const std::string& Y, const std::string& Side)> Read;
};

const std::vector<TReader>& Readers() {
  static const std::vector<TReader> readers = {
      {"command line", true, "--render ",
       [](const std::string& X, const std::string& Y, const std::string& Side) -> TOutcome {
         const TCommand command =
             ParseArguments({"--render", X, Y, Side, "--output", "picture.png"});
         if (const auto* error = std::get_if<TUsageError>(&command)) return {{}, error->Message};
         return {std::get<TRenderRequest>(command).Region, {}};
       }},
      {"--view", false, "--view ",
       [](const std::string& X, const std::string& Y, const std::string& Side) -> TOutcome {
         const auto read = ReadWindowView({"--view", X, Y, Side});
         if (const auto* error = std::get_if<TUsageError>(&read)) return {{}, error->Message};
         return {std::get<TWindowView>(read).Region, {}};
       }},
      {"paste", false, "",
       [](const std::string& X, const std::string& Y, const std::string& Side) -> TOutcome {
         const TPasteReading read = ReadPastedView("ostrilo --view " + X + " " + Y + " " + Side);
         if (!read.View) return {{}, read.Fault};
         return {read.View->Region, {}};
       }},
      {"PNG view text", false, "",
       [](const std::string& X, const std::string& Y, const std::string& Side) -> TOutcome {
         const std::optional<TView> view =
             ParseView("x=" + X + " y=" + Y + " side=" + Side + " limit=5 size=2x2");
         if (!view) return {};
         return {view->Region, {}};
       }},
  };
  return readers;
}

class PlaneNumberReadersTest : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(PlaneNumberReadersTest, EveryReaderReadsTheSame) {
  const TReaderCase& c = GetParam();
  std::string texts[] = {"-0.5", "0", "1"};
  texts[static_cast<int>(c.Place)] = c.Text;
  for (const TReader& reader : Readers()) {
    SCOPED_TRACE(reader.Name);
    const TOutcome outcome = reader.Read(texts[0], texts[1], texts[2]);
    const std::optional<double> expected = reader.Deep && c.Deep ? c.Deep : c.Value;
    ASSERT_EQ(outcome.Region.has_value(), expected.has_value()) << outcome.Message.value_or("");
    if (expected) {
      const double values[] = {outcome.Region->X, outcome.Region->Y, outcome.Region->Size};
      const double read = values[static_cast<int>(c.Place)];
      EXPECT_EQ(read, *expected);
      EXPECT_EQ(std::signbit(read), std::signbit(*expected));
    } else if (outcome.Message) {
      EXPECT_EQ(*outcome.Message, reader.Prefix + c.Fault);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaneNumberReadersTest, ::testing::ValuesIn(ReaderCases),
                         CaseName());

}  // namespace
