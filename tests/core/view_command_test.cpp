/*
 * Checks the round trip from the text ViewCommand writes for a region and limit back through
 * ReadPastedView, then a table of pasted texts that are accepted or refused. ReadPastedView
 * returns a reading whose View holds the region and the limit, or is empty on refusal, and whose
 * Fault names the word at fault. PastedViewRefusal turns such a fault into the message shown.
 */
#include "core/view_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

// The copied text reads back to the same doubles, where the boxes' 15 digits do not.
TEST(ViewCommand, CopiedTextReadsBackExactly) {
  // One third and the double just above 1e-13 need all seventeen significant digits to read back
  // to the same bits.
  const double third = 1.0 / 3.0;
  // Each row is X, Y, side. The fourth is written with the long digits of neighbours of round
  // decimals; the last holds the smallest denormal, negative zero and the largest double.
  const double cases[][3] = {
      {-2.5, -2.0, 4.0},
      {-0.748, 0.095, 0.006},
      {third, -third * 1e-200, std::nextafter(1e-13, 1.0)},
      {-0.74540000000000006, 0.11300000000000002, 5.9999999999999995e-4},
      {std::numeric_limits<double>::denorm_min(), -0.0, std::numeric_limits<double>::max()},
  };
  for (const auto& c : cases) {
    const TRegion region{c[0], c[1], c[2]};
    const std::string text = ViewCommand(region, 5000);
    SCOPED_TRACE(text);
    const std::optional<TPastedView> view = ReadPastedView(text).View;
    ASSERT_TRUE(view.has_value());
    // Negative zero compares equal to zero, so only the sign bit shows whether the minus sign
    // survived the text.
    EXPECT_EQ(std::signbit(view->Region.X), std::signbit(c[0]));
    EXPECT_EQ(std::signbit(view->Region.Y), std::signbit(c[1]));
    EXPECT_EQ(view->Region.X, c[0]);
    EXPECT_EQ(view->Region.Y, c[1]);
    EXPECT_EQ(view->Region.Size, c[2]);
    // The limit comes back as the text that was written, not as a number.
    EXPECT_EQ(view->Limit, "5000");
  }
  // The copied form prints -0.748 as written rather than padded to a fixed count of digits.
  EXPECT_EQ(ViewCommand({-0.748, 0.095, 0.006}, 5000),
            "ostrilo --view -0.748 0.095 0.006 --limit 5000");
}

TEST(ViewCommand, PastedTexts) {
  struct Case {
    const char* Name;
    std::string Text;
    std::optional<TRegion> Region;  // empty: refused
    // Empty when the text gives no limit; otherwise the limit text is kept unparsed, so "$1388",
    // "0x1388" and "abc" all pass through.
    std::optional<std::string> Limit;
  };
  const TRegion seahorse{-0.748, 0.095, 0.006};
  // The two sides near 2.2e-308 bracket the overflow of the magnification 4 / side: 4 / 2.2e-308
  // is about 1.82e308, above the largest double of about 1.797e308, while 4 / 2.3e-308 is about
  // 1.74e308 and fits.
  const Case cases[] = {
      {"copied form", "ostrilo --view -0.748 0.095 0.006 --limit 5000", seahorse, "5000"},
      {"without the program", "--view -0.748 0.095 0.006 --limit 5000", seahorse, "5000"},
      {"a path to the program", "/usr/bin/ostrilo --view -0.748 0.095 0.006", seahorse, {}},
      {"limit after =", "ostrilo --view -0.748 0.095 0.006 --limit=$1388", seahorse, "$1388"},
      {"extra blanks and line ends", "  ostrilo\t--view  -0.748 0.095\n0.006 --limit 5000\n",
       seahorse, "5000"},
      {"three numbers", "-0.748 0.095 0.006", seahorse, {}},
      {"four numbers with commas", "-0.748, 0.095, 0.006, 5000", seahorse, "5000"},
      {"commas without blanks", "-0.748,0.095,0.006", seahorse, {}},
      {"hexadecimal limit", "-0.748 0.095 0.006 0x1388", seahorse, "0x1388"},
      {"a limit that is not a number stays text", "-0.748 0.095 0.006 abc", seahorse, "abc"},
      {"explicit plus", "+0.25 -0 1e-3", TRegion{0.25, -0.0, 1e-3}, {}},
      {"empty", "", {}, {}},
      {"blanks only", " \n\t", {}, {}},
      {"two numbers", "-0.748 0.095", {}, {}},
      {"five numbers", "-0.748 0.095 0.006 5000 1", {}, {}},
      {"copied form missing the side", "ostrilo --view -0.748 0.095 --limit 5000", {}, {}},
      {"copied form with another option", "ostrilo --view -0.748 0.095 0.006 --size 400", {}, {}},
      {"render instead of view", "ostrilo --render -0.748 0.095 0.006", {}, {}},
      {"side 0", "-0.748 0.095 0", {}, {}},
      {"negative side", "-0.748 0.095 -0.006", {}, {}},
      {"side that rounds to 0", "-0.748 0.095 1e-400", {}, {}},
      {"side whose magnification overflows", "-0.5 0 2.2e-308", {}, {}},
      {"side in the mosaic, its magnification just fits",
       "-0.5 0 2.3e-308",
       TRegion{-0.5, 0, 2.3e-308},
       {}},
      {"infinity", "inf 0 1", {}, {}},
      {"not a number", "-0.748 nan 0.006", {}, {}},
      {"overflowing", "1e400 0 1", {}, {}},
      {"hexadecimal float", "0x1p-2 0 1", {}, {}},
      {"decimal comma in a number of the copied form", "ostrilo --view -0,748 0.095 0.006", {}, {}},
      {"trailing letters", "-0.748 0.095 0.006x", {}, {}},
      {"words", "the seahorse valley", {}, {}},
      {"very long", std::string(5000, '1'), {}, {}},
      {"very long with blanks", "-0.748 0.095 0.006" + std::string(2000, ' '), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<TPastedView> view = ReadPastedView(c.Text).View;
    // A mismatch here ends the whole test before c.Region could be read while empty.
    ASSERT_EQ(view.has_value(), c.Region.has_value());
    // A refused text has no region or limit to compare.
    if (!view) continue;
    EXPECT_EQ(view->Region.X, c.Region->X);
    EXPECT_EQ(view->Region.Y, c.Region->Y);
    EXPECT_EQ(view->Region.Size, c.Region->Size);
    EXPECT_EQ(view->Limit, c.Limit);
  }
}

// A refused paste names the word that breaks the rules as the command line does; a text without
// a view's shape has no such word.
TEST(ViewCommand, RefusedPastesNameTheWrongWord) {
  struct Case {
    std::string Text;
    const char* Fault;
  };
  // An empty fault belongs to texts without a view's shape: too few words, the copied form missing
  // its side, or one long word. Otherwise the fault begins with the field it concerns: X, Y or
  // SIDE.
  const Case cases[] = {
      {"", ""},
      {"-0.748 0.095", ""},
      {"ostrilo --view -0.748 0.095 --limit 5000", ""},
      {std::string(5000, '1'), ""},
      {"the seahorse valley", "X: 'the' is not a number"},
      {"ostrilo --view -0,748 0.095 0.006", "X: '-0,748' is not a number"},
      {"0x1p-2 0 1", "X: '0x1p-2' is not a decimal number"},
      {"1e400 0 1", "X: '1e400' is not a finite number"},
      {"-0.748 -1e999 0.006", "Y: '-1e999' is not a finite number"},
      {"-0.748 inf 0.006", "Y: 'inf' is not a finite number"},
      {"-0.748 0.095 0.006x", "SIDE: '0.006x' is not a number"},
      {"-0.748 0.095 0", "SIDE: '0' is not greater than 0"},
      {"ostrilo --view -0.748 0.095 -0.006 --limit 5", "SIDE: '-0.006' is not greater than 0"},
      {"-0.748 0.095 1e-400", "SIDE: '1e-400' is too small: it rounds to 0"},
      {"-0.5, 0, 1e-320", "SIDE: '1e-320' is too small: its magnification 4 / SIDE overflows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text.substr(0, 60));
    const TPasteReading read = ReadPastedView(c.Text);
    EXPECT_FALSE(read.View.has_value());
    EXPECT_EQ(read.Fault, c.Fault);
  }
  // An accepted text carries no fault either.
  EXPECT_EQ(ReadPastedView("-0.748 0.095 0.006").Fault, "");
}

// The box keeps its text and adds the word's fault on a line of its own.
TEST(ViewCommand, RefusalTextAddsTheFault) {
  // An empty fault leaves PastedViewExpected unchanged; any other fault goes on a new line and
  // gains a full stop.
  EXPECT_EQ(PastedViewRefusal(""), PastedViewExpected);
  EXPECT_EQ(PastedViewRefusal("SIDE: '0' is not greater than 0"),
            std::string(PastedViewExpected) + "\nSIDE: '0' is not greater than 0.");
}
