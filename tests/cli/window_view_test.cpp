// The words that open the window at a view: the view read, Qt's own words left to the window,
// and bad words reported before any window opens.
#include "cli/window_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/png_writer.h"
#include "tests/support/scratch_directory.h"
#include "toolkit/byte_sink.h"

namespace fs = std::filesystem;

namespace {
// A PNG file of 3 x 2 pixels naming View.
std::string WriteViewPng(const fs::path& Folder, const char* Name, const TView& View) {
  // The encoded PNG collects in this memory sink and is copied to disk only at the end, so the
  // file on disk holds exactly the bytes the writer produced.
  TMemorySink sink;
  // The 3 x 2 size must match the two AddRow calls below, each of three index bytes; View is
  // handed to the writer so that the file names it.
  TPngWriter writer(3, 2, View, sink);
  const std::uint8_t row[3] = {0, 1, 2};
  writer.AddRow(row);
  writer.AddRow(row);
  // Finish comes before the copy, so the bytes written out are those of the finished file.
  writer.Finish();
  const std::string path = (Folder / Name).string();
  // write with an explicit length copies every byte, zero bytes included, which streaming the data
  // as a C string would stop at.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(sink.Bytes.data()), std::streamsize(sink.Bytes.size()));
  return path;
}

// Each list of words, whether empty or holding only Qt's own options, yields std::monostate: no
// view is named, and those words are left for Qt.
TEST(WindowView, WordsWithoutAViewLeaveTheWindowAsAlways) {
  for (const std::vector<std::string_view>& words :
       {std::vector<std::string_view>{}, {"-platform", "offscreen"}, {"-style", "fusion"}}) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ReadWindowView(words)));
  }
}

TEST(WindowView, ViewsRead) {
  struct Case {
    const char* Name;
    std::vector<std::string_view> Words;
    TRegion Region;
    std::optional<std::string> Limit;
  };
  // Limit is kept as the text given and compared as a string. The cases show --limit accepted
  // before or after --view, and as --limit=N.
  const Case cases[] = {
      {"view", {"--view", "-0.748", "0.095", "0.006"}, {-0.748, 0.095, 0.006}, std::nullopt},
      {"view and limit",
       {"--view", "-0.748", "0.095", "0.006", "--limit", "$1388"},
       {-0.748, 0.095, 0.006},
       "$1388"},
      {"limit first", {"--limit", "7", "--view", "1", "2", "3"}, {1, 2, 3}, "7"},
      {"limit after =", {"--view", "1", "2", "3", "--limit=$1388"}, {1, 2, 3}, "$1388"},
      {"limit after = first", {"--limit=7", "--view", "1", "2", "3"}, {1, 2, 3}, "7"},
      {"in the mosaic, the magnification just fits",
       {"--view", "-0.5", "0", "2.3e-308"},
       {-0.5, 0, 2.3e-308},
       std::nullopt},
      {"beside Qt's words",
       {"-style", "fusion", "--view", "0.25", "-0", "1e-3"},
       {0.25, -0.0, 1e-3},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // ReadWindowView returns a variant, and every case here must produce a TWindowView.
    const auto read = ReadWindowView(c.Words);
    ASSERT_TRUE(std::holds_alternative<TWindowView>(read));
    const TWindowView& view = std::get<TWindowView>(read);
    EXPECT_EQ(view.Region.X, c.Region.X);
    // This sign check is needed because -0.0 == 0.0 is true; in the case "beside Qt's words" it
    // shows that "-0" is read as negative zero.
    EXPECT_EQ(std::signbit(view.Region.Y), std::signbit(c.Region.Y));
    EXPECT_EQ(view.Region.Y, c.Region.Y);
    // Exact equality holds because the same decimal text parses to the same double. With 2.3e-308,
    // 4 / 2.3e-308 is about 1.74e308, still below the largest double, about 1.80e308.
    EXPECT_EQ(view.Region.Size, c.Region.Size);
    EXPECT_EQ(view.Limit, c.Limit);
  }
}

TEST(WindowView, BadWordsAreUsageErrors) {
  struct Case {
    std::vector<std::string_view> Words;
    const char* Message;
  };
  // The order of the checks shows in the SIDE messages. "0" is not greater than 0; 1e-400 rounds
  // to 0; and 1e-320 and 2.2e-308 are above 0, but 4 / 2.2e-308 is about 1.82e308, which overflows
  // a double.
  const Case cases[] = {
      {{"--view", "1", "2"}, "--view: needs X Y SIDE, or a PNG file"},
      {{"--view", "1", "2", "3", "4"}, "--view: needs X Y SIDE, or a PNG file"},
      {{"--view", "a", "2", "3"}, "--view X: 'a' is not a number"},
      {{"--view", "0x1p1", "2", "3"}, "--view X: '0x1p1' is not a decimal number"},
      {{"--view", "1", "inf", "3"}, "--view Y: 'inf' is not a finite number"},
      {{"--view", "1", "2", "0"}, "--view SIDE: '0' is not greater than 0"},
      {{"--view", "1", "2", "1e-400"}, "--view SIDE: '1e-400' is too small: it rounds to 0"},
      {{"--view", "-0.5", "0", "1e-320"},
       "--view SIDE: '1e-320' is too small: its magnification 4 / SIDE overflows"},
      {{"--view", "-0.5", "0", "2.2e-308"},
       "--view SIDE: '2.2e-308' is too small: its magnification 4 / SIDE overflows"},
      {{"--view", "1", "2", "3", "--limit", "1e3"}, "--limit: '1e3' is not a valid integer value"},
      {{"--view", "1", "2", "3", "--limit"}, "--limit: missing N"},
      {{"--view", "1", "2", "3", "--limit=1e3"}, "--limit: '1e3' is not a valid integer value"},
      {{"--view", "1", "2", "3", "--limit=", "-style", "fusion"},
       "--limit: '' is not a valid integer value"},
      {{"--view", "1", "2", "3", "--limit", "5", "--limit=7"}, "--limit: given twice"},
      {{"--limit", "5", "--view", "1", "2", "3", "--limit", "5"}, "--limit: given twice"},
      {{"--view", "1", "2", "3", "--view", "1", "2", "3"}, "--view: given twice"},
      {{"--view", "1", "2", "3", "--size", "10"}, "--size: not used with --view"},
      {{"--view=1"}, "--view: takes its values as separate words"},
      {{"--view", "/nonexistent/a.png"},
       "--view: cannot read '/nonexistent/a.png': No such file or directory"},
  };
  // SCOPED_TRACE labels any failure with the expected message, since the cases have no names.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    const auto read = ReadWindowView(c.Words);
    // A failed ASSERT here returns from the whole test, so the later cases are not checked.
    ASSERT_TRUE(std::holds_alternative<TUsageError>(read));
    EXPECT_EQ(std::get<TUsageError>(read).Message, c.Message);
  }
}

// A PNG file of ours opens at the view it names, bit for bit; one without a view, or with one the
// window cannot show, is refused.
TEST(WindowView, PngFiles) {
  const TScratchFolder scratch("ostrilo-view");
  const fs::path& folder = scratch.Path();
  // X and Y need 17 and 16 significant digits, as in the seventeen_digits case of the view text
  // test, so the equality checks below show the file keeps every bit.
  const TView named{{0.1 + 0.2, -1.0 / 3, 5e-7}, 777, 3, 2, std::nullopt};
  const std::string ours = WriteViewPng(folder, "ours.png", named);
  // This file's side is the same 1e-320 that the words case refuses: 4 / 1e-320 = 4e320, past the
  // largest double.
  const std::string tiny =
      WriteViewPng(folder, "tiny.png", {{-0.5, 0, 1e-320}, 777, 3, 2, std::nullopt});
  const std::string other = (folder / "other.png").string();
  // A file of plain text, so reading it finds no PNG and no view.
  std::ofstream(other, std::ios::binary) << "not a picture";

  const auto read = ReadWindowView({"--view", ours});
  ASSERT_TRUE(std::holds_alternative<TWindowView>(read));
  EXPECT_EQ(std::get<TWindowView>(read).Region.X, named.Region.X);
  EXPECT_EQ(std::get<TWindowView>(read).Region.Y, named.Region.Y);
  EXPECT_EQ(std::get<TWindowView>(read).Region.Size, named.Region.Size);
  // The limit read from the file comes back as text, the integer 777 written as "777".
  EXPECT_EQ(std::get<TWindowView>(read).Limit, "777");
  const auto limited = ReadWindowView({"--view", ours, "--limit", "50"});
  ASSERT_TRUE(std::holds_alternative<TWindowView>(limited));
  // A --limit given beside the file takes the place of the file's own limit of 777.
  EXPECT_EQ(std::get<TWindowView>(limited).Limit, "50");
  const auto refused = ReadWindowView({"--view", other});
  ASSERT_TRUE(std::holds_alternative<TUsageError>(refused));
  EXPECT_EQ(std::get<TUsageError>(refused).Message,
            "--view: '" + other + "' is not a PNG file that names a view");
  // A view the window cannot show is refused as the same numbers given as words are.
  const auto tooSmall = ReadWindowView({"--view", tiny});
  ASSERT_TRUE(std::holds_alternative<TUsageError>(tooSmall));
  EXPECT_EQ(std::get<TUsageError>(tooSmall).Message,
            "--view: '" + tiny +
                "' names a side (1e-320) that is too small: its magnification 4 / SIDE overflows");
}

// A picture deeper than the window's doubles reach is not opened: a deep one, or one whose 400
// pixels would share coordinates (a double's spacing near 0.74 is 2^-53, about 1.1e-16: 400
// pixels over 4e-14 step 1e-16, below it; over 5e-14, 1.25e-16, above it). The line gives the
// command that renders it, with the deep one's own numbers and precision, or the mosaic's shortest
// decimals at their default precision: ceil(log2(3 / 4e-14)) = 47, and 32 more round up to 128.
TEST(WindowView, PicturesDeeperThanTheWindowAreRefused) {
  const TScratchFolder scratch("ostrilo-view-deep");
  const TView deep{
      {-0.75, 0.1, 0}, 300, 3, 2, std::nullopt, TDeepNumbers{"-0.750", "0.1", "1e-1000", 3392}};
  const TView mosaic{{-0.743643887037151, 0.131825904205330, 4e-14}, 20000, 3, 2, std::nullopt};
  // At 5e-14 the pixel step of 1.25e-16 lies above the spacing of doubles, so this file opens,
  // unlike the mosaic at 4e-14.
  const TView above{{-0.743643887037151, 0.131825904205330, 5e-14}, 20000, 3, 2, std::nullopt};
  const std::string deepFile = WriteViewPng(scratch.Path(), "deep.png", deep);
  const std::string mosaicFile = WriteViewPng(scratch.Path(), "mosaic.png", mosaic);
  const std::string aboveFile = WriteViewPng(scratch.Path(), "above.png", above);

  // Each of these files must yield TTooDeep, an alternative apart from TUsageError, whose message
  // gives a command to render the picture instead.
  const struct {
    std::string File;
    std::string Command;
  } refused[] = {
      {deepFile, "--render -0.750 0.1 1e-1000 --limit 300 --size 3x2 --precision 3392"},
      {mosaicFile,
       "--render -0.743643887037151 0.13182590420533 4e-14 --limit 20000 --size 3x2 "
       "--precision 128"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.File);
    const auto read = ReadWindowView({"--view", c.File});
    ASSERT_TRUE(std::holds_alternative<TTooDeep>(read));
    EXPECT_EQ(std::get<TTooDeep>(read).Message,
              "--view: '" + c.File +
                  "' is deeper than the window can show (its pixels would run together into "
                  "blocks); render it with ostrilo-cli " +
                  c.Command + " --output PICTURE.png");
  }
  const auto opened = ReadWindowView({"--view", aboveFile});
  ASSERT_TRUE(std::holds_alternative<TWindowView>(opened));
  // The side read back is exactly the 5e-14 written.
  EXPECT_EQ(std::get<TWindowView>(opened).Region.Size, 5e-14);
}
}  // namespace
