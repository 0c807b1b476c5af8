// The built program's command line, run as a user runs it from a shell with no display: the
// pictures it writes against pictures computed straight from the core, its usage errors, its
// file errors, its progress bar, and its end on Ctrl+C. Each test works in a fresh folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "cli/display_check.h"
#include "cli/usage.h"
#include "core/escape.h"
#include "core/float_env.h"
#include "core/region.h"
#include "tests/cli/e2e/folder_files.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/cli/usage_cases.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"
#include "tests/support/unused_display.h"
#include "toolkit/bmp.h"
#include "toolkit/graphics.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

class ProgramTest {
 protected:
  TRunResult RunInFolder(const std::vector<std::string>& Arguments,
                         bool ErrorIsTerminal = false) const {
    return RunProgram(Program, Arguments, {Folder_.string(), ErrorIsTerminal});
  }

  std::set<std::string> Names() const { return FileNames(Folder_); }

  std::string Contents(const std::string& Name) const { return FileContents(Folder_ / Name); }

  void Put(const std::string& Name, const std::string& Text) const {
    std::ofstream(Folder_ / Name, std::ios::binary) << Text;
  }

  const TScratchFolder Scratch_{"ostrilo-cli"};
  const fs::path Folder_ = Scratch_.Path();
};

class ProgramFixture : public ::testing::Test, protected ProgramTest {
 protected:
  // The program computes in this environment, and so must the oracle.
  void SetUp() override { SetFloatEnvironment(); }
};

template <class T>
class ProgramTableTest : public ::testing::TestWithParam<T>, protected ProgramTest {
 protected:
  // The program computes in this environment, and so must the oracle.
  void SetUp() override { SetFloatEnvironment(); }
};

// PixelColour over the mapping for Width x Height, one pixel at a time: no render engine involved.
TBitmap CorePicture(const TRegion& Region, std::int32_t Limit, std::int32_t Width,
                    std::int32_t Height) {
  TBitmap picture(Width, Height, clBlack);
  for (std::int32_t c = 0; c < Width; ++c) {
    const double x = PlaneX(Region, c, Width);
    for (std::int32_t r = 0; r < Height; ++r)
      picture.SetPixel(c, r, PixelColour(x, PlaneY(Region, r, Width, Height), Limit));
  }
  return picture;
}

struct TPictureCase {
  const char* Name;
  std::vector<std::string> Arguments;  // all but --output
  const char* Output;
  TRegion Region;  // what the numbers' texts read as
  std::int32_t Limit;
  std::int32_t Width;
  std::int32_t Height;
  bool Replaces;  // a file of that name is there before
};

const TPictureCase PictureCases[] = {
    {"window_default_bmp",
     {"--render", "-2.5", "-2", "4"},
     "p.bmp",
     DefaultRegion,
     1000,
     400,
     400,
     false},
    {"window_seahorse_bmp_one_thread",
     {"--render", "-0.748", "0.095", "0.006", "--limit", "500", "--threads", "1"},
     "p.bmp",
     {-0.748, 0.095, 0.006},
     500,
     400,
     400,
     true},
    {"window_edit_box_number_png",
     {"--limit", "$12C", "--render", "4.16333634234434E-17", "-0.5", "1", "--quiet"},
     "p.PNG",
     {4.16333634234434E-17, -0.5, 1},
     300,
     400,
     400,
     false},
    {"n257_bmp",
     {"--render", "-2.5", "-2", "4", "--size", "257", "--limit", "200"},
     "p.bmp",
     DefaultRegion,
     200,
     257,
     257,
     false},
    {"n257_png",
     {"--render", "-2.5", "-2", "4", "--size=257", "--limit=0xC8"},
     "p.png",
     DefaultRegion,
     200,
     257,
     257,
     false},
    {"n1000_bmp",
     {"--render", "-2.5", "-2", "4", "--size", "1000", "--limit", "200"},
     "p.bmp",
     DefaultRegion,
     200,
     1000,
     1000,
     false},
    {"n1000_png_three_threads",
     {"--render", "-0.75", "0.05", "0.1", "--size", "1000", "--limit", "200", "--threads", "3"},
     "p.png",
     {-0.75, 0.05, 0.1},
     200,
     1000,
     1000,
     true},
    {"wide_bmp",
     {"--render", "-2.5", "-2", "4", "--size", "301x97", "--limit", "200"},
     "p.bmp",
     DefaultRegion,
     200,
     301,
     97,
     false},
    {"tall_png_two_threads",
     {"--render", "-0.75", "0.05", "0.1", "--size=90x700", "--limit", "300", "--threads", "2"},
     "p.png",
     {-0.75, 0.05, 0.1},
     300,
     90,
     700,
     false},
    {"one_row_png",
     {"--render", "-2.5", "0", "4", "--size", "3000x1", "--limit", "200"},
     "p.png",
     {-2.5, 0, 4},
     200,
     3000,
     1,
     false},
    // So wide that its bands are shorter than eight rows, and their rows gathered one at a time.
    {"very_wide_png",
     {"--render", "-2.5", "-0.0001", "4", "--size", "262145x9", "--limit", "100"},
     "p.png",
     {-2.5, -0.0001, 4},
     100,
     262145,
     9,
     false},
    {"very_wide_bmp",
     {"--render", "-2.5", "-0.0001", "4", "--size", "300000x5", "--limit", "100"},
     "p.bmp",
     {-2.5, -0.0001, 4},
     100,
     300000,
     5,
     false},
    {"one_pixel_png",
     {"--render", "-2.5", "-2", "4", "--size", "1", "--limit", "200"},
     "p.png",
     DefaultRegion,
     200,
     1,
     1,
     false},
};

using PictureTest = ProgramTableTest<TPictureCase>;

// A BMP file is byte for byte EncodeBmp over the core's picture, which the window's tests prove
// equal to the window's bitmap at 400 pixels; a PNG file holds the same colours.
TEST_P(PictureTest, FileHoldsTheCoresPicture) {
  const TPictureCase& c = GetParam();
  if (c.Replaces) Put(c.Output, "an older picture");
  std::vector<std::string> arguments = c.Arguments;
  arguments.insert(arguments.end(), {"--output", c.Output});
  const TRunResult run = RunInFolder(arguments);
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  ASSERT_EQ(run.ExitCode, ExitSuccess) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");  // no progress bar: standard error is no terminal
  EXPECT_EQ(Names(), std::set<std::string>{c.Output});

  const TBitmap expected = CorePicture(c.Region, c.Limit, c.Width, c.Height);
  const std::string file = Contents(c.Output);
  if (fs::path(c.Output).extension() == ".bmp") {
    const std::vector<std::uint8_t> bmp = EncodeBmp(expected);
    EXPECT_TRUE(file.size() == bmp.size() &&
                std::equal(bmp.begin(), bmp.end(), file.begin(),
                           [](std::uint8_t a, char b) { return a == std::uint8_t(b); }))
        << "the file differs from EncodeBmp over the core's picture";
    return;
  }
  QImage image;
  ASSERT_TRUE(
      image.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "PNG"));
  ASSERT_EQ(image.width(), c.Width);
  ASSERT_EQ(image.height(), c.Height);
  int differing = 0;
  for (int y = 0; y < c.Height; ++y) {
    for (int x = 0; x < c.Width; ++x) {
      const TColor colour = expected.Pixel(x, y);
      if (image.pixel(x, y) != qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureTest, ::testing::ValuesIn(PictureCases), CaseName());

using UsageTest = ProgramTableTest<TUsageCase>;

TEST_P(UsageTest, ExitsWithTheMessageAndTheUsageLine) {
  const TRunResult run = RunInFolder(GetParam().Words);
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  EXPECT_EQ(run.ExitCode, ExitUsage);
  EXPECT_EQ(run.Err, std::string("ostrilo: ") + GetParam().Message + "\n" + UsageLine() + "\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(Names().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageTest, ::testing::ValuesIn(UsageCases()), CaseName());

TEST_F(ProgramFixture, UsageLineNamesEveryOption) {
  EXPECT_EQ(
      UsageLine(),
      "usage: ostrilo --render X Y SIDE --output FILE [--limit N] [--size SIZE] [--part K/N]\n"
      "               [--precision BITS] [--threads N] [--quiet]\n"
      "       ostrilo --film X Y SIDE --frames F --output NAME-%05d.png [--limit N|FIRST:LAST]\n"
      "               [--range A-B] [--list] [--size SIZE] [--precision BITS] [--threads N]\n"
      "               [--quiet]\n"
      "       ostrilo --find X Y SIDE [--limit N] [--depth K]\n"
      "       ostrilo --join PART... --output FILE [--quiet]\n"
      "       ostrilo [--view X Y SIDE [--limit N] | --view FILE.png]");
}

enum class TInfo { Help, Version, UnknownQtOption };

struct TInfoCase {
  const char* Name;
  std::vector<std::string> Words;
  TInfo Expected;
};

const TInfoCase InfoCases[] = {
    {"help", {"--help"}, TInfo::Help},
    {"short_help", {"-h"}, TInfo::Help},
    {"version", {"--version"}, TInfo::Version},
    // Qt's options belong to the window: beside --help they are unknown.
    {"help_after_a_qt_option", {"-platform", "offscreen", "--help"}, TInfo::UnknownQtOption},
};

using InfoTest = ProgramTableTest<TInfoCase>;

TEST_P(InfoTest, PrintsOnStandardOutput) {
  const TRunResult run = RunInFolder(GetParam().Words);
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  switch (GetParam().Expected) {
    case TInfo::Help:
      EXPECT_EQ(run.ExitCode, ExitSuccess);
      EXPECT_EQ(run.Out.rfind(UsageLine() + "\n", 0), 0u) << run.Out;
      for (const char* option :
           {"--render X Y SIDE", "--output FILE", "--limit N", "--size SIZE", "--part K/N",
            "--film X Y SIDE", "--frames F", "--range A-B", "--list", "FIRST:LAST",
            "--join PART...", "--threads N", "--quiet", "--help", "--version", "Ostrilo-View"}) {
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
      }
      EXPECT_EQ(run.Err, "");
      break;
    case TInfo::Version:
      // The version is the project's, set once at the top of the build.
      EXPECT_EQ(run.ExitCode, ExitSuccess);
      EXPECT_EQ(run.Out, std::string("ostrilo ") + OSTRILO_PROJECT_VERSION + "\n");
      EXPECT_EQ(run.Err, "");
      break;
    case TInfo::UnknownQtOption:
      EXPECT_EQ(run.ExitCode, ExitUsage);
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(run.Err, "ostrilo: unknown option '-platform'\n" + UsageLine() + "\n");
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoTest, ::testing::ValuesIn(InfoCases), CaseName());

struct TFullOutputCase {
  const char* Name;
  std::vector<std::string> Words;
};

// Every command that prints on standard output; the long list fails while it is still printing,
// the others only when the output is flushed at the end.
const TFullOutputCase FullOutputCases[] = {
    {"help", {"--help"}},
    {"short_help", {"-h"}},
    {"version", {"--version"}},
    {"film_list", {"--film", "-0.75", "0.1", "0.001", "--frames", "5", "--list"}},
    {"long_film_list", {"--film", "-0.75", "0.1", "0.001", "--frames", "200000", "--list"}},
};

using FullOutputTest = ProgramTableTest<TFullOutputCase>;

TEST_P(FullOutputTest, SaysWhyItCouldNotWrite) {
  // The shell points standard output at /dev/full, where every write fails with ENOSPC.
  std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" >/dev/full", Program};
  words.insert(words.end(), GetParam().Words.begin(), GetParam().Words.end());
  const TRunResult run = RunProgram("/bin/sh", words, {Folder_.string()});
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  EXPECT_EQ(run.ExitCode, ExitFailure);
  EXPECT_EQ(run.Err, "ostrilo: cannot write: No space left on device\n");
  EXPECT_EQ(Names(), std::set<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, FullOutputTest, ::testing::ValuesIn(FullOutputCases), CaseName());

// With no display and no platform chosen for Qt, the window cannot start: one line says so and
// what works instead, before any part of Qt is loaded.
TEST_F(ProgramFixture, WithoutADisplayTheWindowSaysWhy) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"-style", "fusion"}}) {
    const TRunResult run = RunInFolder(words);
    ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
    EXPECT_EQ(run.ExitCode, ExitFailure);
    EXPECT_EQ(run.Err, NoDisplayMessage("ostrilo") + "\n");
    EXPECT_NE(run.Err.find("--render"), std::string::npos);
    EXPECT_EQ(run.Out, "");
  }
}

// Bad words beside --view are told before any window opens, as the command line tells its own:
// the message, then the usage; exit 2. --limit=N is read as --limit N is.
TEST_F(ProgramFixture, BadViewWordsExitWithTheMessageAndTheUsageLine) {
  const TRunResult run = RunInFolder({"--view", "-0.5", "0", "1", "--limit=abc"});
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  EXPECT_EQ(run.ExitCode, ExitUsage);
  EXPECT_EQ(run.Err, "ostrilo: --limit: 'abc' is not a valid integer value\n" + UsageLine() + "\n");
  EXPECT_EQ(run.Out, "");
}

// A display that is named but does not open (no server, no compositor listening) gets the same
// kind of line, naming the displays Qt would have tried, instead of Qt's abort.
TEST_F(ProgramFixture, WithADisplayThatDoesNotOpenTheWindowSaysWhich) {
  const std::string x11 = UnusedX11Display();
  const std::string runtime = "XDG_RUNTIME_DIR=" + Folder_.string();
  struct Case {
    std::vector<std::string> Environment;
    std::vector<std::string> Words;
    std::vector<TDisplay> Tried;
  };
  const TDisplay x11Display{TDisplay::TKind::X11, x11, "DISPLAY", ""};
  const TDisplay waylandDisplay{TDisplay::TKind::Wayland, "wayland-9", "WAYLAND_DISPLAY", ""};
  const Case cases[] = {
      {{"DISPLAY=" + x11}, {}, {x11Display}},
      {{"DISPLAY=" + x11}, {"--view", "-0.75", "0", "0.5"}, {x11Display}},
      {{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x11}, {}, {x11Display}},
      {{"WAYLAND_DISPLAY=wayland-9", runtime}, {}, {waylandDisplay}},
      {{"WAYLAND_DISPLAY=wayland-9", "DISPLAY=" + x11, runtime}, {}, {waylandDisplay, x11Display}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> environment = c.Environment;
    environment.push_back("XDG_SESSION_TYPE=");  // no Wayland session of the test's own
    SCOPED_TRACE(environment.front());
    TProgramRun program(Program, c.Words, {Folder_.string()}, environment);
    const TRunResult run = program.Finish();
    ASSERT_TRUE(run.Exited) << "signal " << run.Signal << ": " << run.Err;
    EXPECT_EQ(run.ExitCode, ExitFailure);
    EXPECT_EQ(run.Err, UnopenedDisplayMessage("ostrilo", c.Tried) + "\n");
    EXPECT_EQ(run.Out, "");
  }
  EXPECT_TRUE(Names().empty());
}

const std::vector<std::string> QuickPicture = {"--render", "-2.5", "-2", "4", "--limit", "100"};

struct TFileFaultCase {
  const char* Name;
  const char* Output;
  const char* Link;  // where Output leads, or null when it is no link
  const char* Reason;
};

// A missing folder fails when the file is opened, before any work; /dev/full takes the file but
// fails every write. Either way the system's reason is given and nothing is left behind.
const TFileFaultCase FileFaultCases[] = {
    {"missing_folder", "missing/p.bmp", nullptr, "No such file or directory"},
    {"full_device", "full.png", "/dev/full", "No space left on device"},
};

using FileFaultTest = ProgramTableTest<TFileFaultCase>;

TEST_P(FileFaultTest, IsReportedWithTheSystemsReasonAndLeavesNothing) {
  const TFileFaultCase& c = GetParam();
  if (c.Link != nullptr) fs::create_symlink(c.Link, Folder_ / c.Output);
  std::vector<std::string> arguments = QuickPicture;
  arguments.insert(arguments.end(), {"--output", c.Output});
  const TRunResult run = RunInFolder(arguments);
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, ExitFailure);
  EXPECT_EQ(run.Err, std::string("ostrilo: cannot write '") + c.Output + "': " + c.Reason + "\n");
  if (c.Link == nullptr) {
    EXPECT_TRUE(Names().empty());
  } else {
    EXPECT_EQ(Names(), std::set<std::string>{c.Output});
    EXPECT_EQ(fs::read_symlink(Folder_ / c.Output), c.Link);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FileFaultTest, ::testing::ValuesIn(FileFaultCases), CaseName());

struct TForeignFileCase {
  const char* Name;
  fs::perms Folder;
  fs::perms File;
  const char* Reason;  // why it is refused; null: it is replaced
};

constexpr fs::perms ReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms Writable =
    ReadOnly | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Root's pictures in folders where every user may write, sticky as /tmp is or not.
const TForeignFileCase ForeignFileCases[] = {
    {"read_only_in_sticky_folder", fs::perms::all | fs::perms::sticky_bit, ReadOnly,
     "Permission denied"},
    {"read_only_in_open_folder", fs::perms::all, ReadOnly, "Permission denied"},
    // Writable by all, but in a sticky folder only its owner may replace it.
    {"writable_in_sticky_folder", fs::perms::all | fs::perms::sticky_bit, Writable,
     "Operation not permitted"},
    {"writable_in_open_folder", fs::perms::all, Writable, nullptr},
};

using ForeignFileTest = ProgramTableTest<TForeignFileCase>;

// Root's picture, named by a user who may write in its folder: a file the user may not write is
// refused as ">" or cp refuse it (the folder's leave would let a new file take the name), and
// one the user may not replace in a sticky folder is refused too, before any work, so that no
// bar is drawn for a picture whose file could never be given its name; either file stays root's
// and as it was. A file the user may write and replace is replaced.
TEST_P(ForeignFileTest, IsRefusedAndKeptUnlessTheUserMayReplaceIt) {
  if (geteuid() != 0) GTEST_SKIP() << "running the program as nobody needs root";
  const TForeignFileCase& c = GetParam();
  fs::permissions(Folder_, c.Folder);
  Put("kept.bmp", "root's picture");
  fs::permissions(Folder_ / "kept.bmp", c.File);
  std::vector<std::string> arguments = QuickPicture;
  arguments.insert(arguments.end(), {"--output", "kept.bmp"});
  TRunOptions options;
  options.Folder = Folder_.string();
  options.AsNobody = true;
  options.ErrorIsTerminal = true;
  const TRunResult run = RunProgram(Program, arguments, options);
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(Names(), std::set<std::string>{"kept.bmp"});
  if (c.Reason == nullptr) {
    EXPECT_EQ(run.ExitCode, ExitSuccess) << run.Err;
    EXPECT_NE(Contents("kept.bmp"), "root's picture");
    return;
  }
  EXPECT_EQ(run.ExitCode, ExitFailure);
  // The message alone, its line ended as the terminal ends it: no bar was begun.
  EXPECT_EQ(run.Err, std::string("ostrilo: cannot write 'kept.bmp': ") + c.Reason + "\r\n");
  EXPECT_EQ(Contents("kept.bmp"), "root's picture");
  struct stat status {};
  ASSERT_EQ(stat((Folder_ / "kept.bmp").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignFileTest, ::testing::ValuesIn(ForeignFileCases), CaseName());

struct TProgressCase {
  const char* Name;
  bool Terminal;
  bool Quiet;
  bool Shown;
};

const TProgressCase ProgressCases[] = {
    {"terminal", true, false, true},
    {"terminal_quiet", true, true, false},
    {"pipe", false, false, false},
};

using ProgressTest = ProgramTableTest<TProgressCase>;

TEST_P(ProgressTest, BarOnlyOnATerminal) {
  std::vector<std::string> arguments = QuickPicture;
  arguments.insert(arguments.end(), {"--output", "p.png"});
  if (GetParam().Quiet) arguments.push_back("--quiet");
  const TRunResult run = RunInFolder(arguments, GetParam().Terminal);
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, ExitSuccess) << run.Err;
  EXPECT_EQ(Names(), std::set<std::string>{"p.png"});
  if (!GetParam().Shown) {
    EXPECT_EQ(run.Err, "");
    return;
  }
  // Redrawn in place: each line starts with a carriage return; the last counts everything.
  EXPECT_EQ(run.Err.rfind("\r[", 0), 0u) << run.Err;
  EXPECT_NE(run.Err.find("100%  400/400 rows"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(" elapsed, 0:00 left"), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressTest, ::testing::ValuesIn(ProgressCases), CaseName());

// On a terminal the bar's estimate of the time left comes from a pre-pass over a sparse grid of
// the picture's own pixels; the picture is rendered apart from it, so the file is byte for byte
// the one a quiet run writes, for a BMP file's bands, taken bottom first, as for a PNG file's.
TEST_F(ProgramFixture, ThePrePassChangesNoPixel) {
  for (const char* extension : {".png", ".bmp"}) {
    const std::vector<std::string> view = {"--render", "-0.748", "0.095",  "0.006",
                                           "--limit",  "2000",   "--size", "333x517"};
    const std::string shown = std::string("shown") + extension;
    const std::string quiet = std::string("quiet") + extension;
    std::vector<std::string> arguments = view;
    arguments.insert(arguments.end(), {"--output", shown});
    const TRunResult bar = RunInFolder(arguments, true);
    ASSERT_TRUE(bar.Exited && bar.ExitCode == ExitSuccess) << bar.Err;
    EXPECT_NE(bar.Err.find("100%  517/517 rows"), std::string::npos) << bar.Err;
    arguments = view;
    arguments.insert(arguments.end(), {"--output", quiet, "--quiet"});
    const TRunResult none = RunInFolder(arguments, true);
    ASSERT_TRUE(none.Exited && none.ExitCode == ExitSuccess) << none.Err;
    EXPECT_EQ(none.Err, "");
    EXPECT_FALSE(Contents(quiet).empty());
    EXPECT_TRUE(Contents(shown) == Contents(quiet)) << extension;
  }
}

struct TStopCase {
  const char* Name;
  int Signal;
};

const TStopCase StopCases[] = {
    {"ctrl_c", SIGINT},
    {"terminate", SIGTERM},
    {"hang_up", SIGHUP},
};

using StopTest = ProgramTableTest<TStopCase>;

// A render that would take hours, stopped once it holds its temporary file open: the program
// ends by the signal itself, as a shell loop or a scheduler expects, its temporary file gone and
// the older picture kept.
TEST_P(StopTest, LeavesTheOlderPictureAndNoTemporaryFile) {
  Put("p.bmp", "the older picture");
  TProgramRun run(Program,
                  {"--render", "-0.748", "0.095", "0.006", "--limit", "2147483647", "--size",
                   "1000", "--output", "p.bmp"},
                  {Folder_.string(), false});
  ASSERT_TRUE(WaitFor([&] { return !run.OpenFileIn(Folder_.string()).empty(); }))
      << "no temporary file was opened";
  run.SendSignal(GetParam().Signal);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
  EXPECT_EQ(result.Signal, GetParam().Signal);
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(Names(), std::set<std::string>{"p.bmp"});
  EXPECT_EQ(Contents("p.bmp"), "the older picture");
}

INSTANTIATE_TEST_SUITE_P(Cases, StopTest, ::testing::ValuesIn(StopCases), CaseName());

// Rows that keep finishing one after another must not put off Ctrl+C: the render stops at once,
// long before its last row, as the last progress line shows. Every point of this square, just
// right of the main cardioid's cusp, escapes after about 30 passes, so that each band takes well
// under a second and the whole render seconds on one thread; Ctrl+C is sent as soon as the
// program holds its temporary file open.
TEST_F(ProgramFixture, CtrlCIsHeededWhileRowsKeepFinishing) {
  constexpr int Pixels = 5000;
  TProgramRun run(Program,
                  {"--render", "0.26", "-0.001", "0.002", "--size", std::to_string(Pixels),
                   "--threads", "1", "--output", "p.png"},
                  {Folder_.string(), true});
  ASSERT_TRUE(WaitFor([&] { return !run.OpenFileIn(Folder_.string()).empty(); }))
      << "no temporary file was opened";
  run.SendSignal(SIGINT);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
  EXPECT_EQ(result.Signal, SIGINT);
  EXPECT_TRUE(Names().empty());
  const std::size_t last = result.Err.rfind("\r[");
  ASSERT_NE(last, std::string::npos) << result.Err;
  int done = -1, total = -1;
  const std::size_t counts = result.Err.find("%  ", last);
  ASSERT_NE(counts, std::string::npos) << result.Err;
  ASSERT_EQ(std::sscanf(result.Err.c_str() + counts, "%%  %d/%d rows", &done, &total), 2)
      << result.Err.substr(last);
  EXPECT_EQ(total, Pixels);
  EXPECT_LT(done, Pixels) << result.Err.substr(last);
}

}  // namespace
