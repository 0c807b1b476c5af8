// The built program and signals, as a shell loop or a scheduler sees them: every signal that
// would end it by default ends it by that signal, with its temporary file gone and an older
// picture kept, whether the folder takes unnamed files or only named ones; SIGKILL leaves nothing
// behind where the folder takes unnamed files; a pipe without a reader does not hold off Ctrl+C;
// a dangling link is followed, and so is a link to /dev/stdout; a shell script stops at the first
// Ctrl+C. Each test works in a fresh folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/cli/e2e/folder_files.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/cli/stop_signal_cases.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

// A render that would take hours, on one thread to spare the machine: only a signal ends it.
const std::vector<std::string> EndlessRender = {"--render",  "-0.748",     "0.095",    "0.006",
                                                "--limit",   "2147483647", "--size",   "1000",
                                                "--threads", "1",          "--output", "p.bmp"};

class SignalsTest {
 protected:
  TRunOptions Options() const { return {Folder_.string(), false}; }

  // For a folder that takes no unnamed files: the preloaded library refuses them.
  static std::vector<std::string> Environment(bool UnnamedFiles) {
    if (UnnamedFiles) return {};
    // A sanitised build's runtime would refuse to come after the preloaded library.
    const char* asan = getenv("ASAN_OPTIONS");
    return {
        std::string("LD_PRELOAD=") + OSTRILO_NO_UNNAMED_FILES,
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  }

  bool FolderTakesUnnamedFiles() const {
    const int fd = open(Folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  std::set<std::string> Names(const fs::path& Folder) const { return FileNames(Folder); }
  std::set<std::string> Names() const { return FileNames(Folder_); }

  std::string Contents(const std::string& Name) const { return FileContents(Folder_ / Name); }

  void Put(const std::string& Name, const std::string& Text) const {
    std::ofstream(Folder_ / Name, std::ios::binary) << Text;
  }

  const TScratchFolder Scratch_{"ostrilo-signals"};
  const fs::path Folder_ = Scratch_.Path();
};

class SignalsFixture : public ::testing::Test, protected SignalsTest {};

class EndTest : public ::testing::TestWithParam<std::tuple<TSignalCase, bool>>,
                protected SignalsTest {};

// Sent once the program holds its temporary file open and has a handler for the signal: the
// program ends by that signal, not with an exit code, and leaves the folder as it found it.
TEST_P(EndTest, EndsByTheSignalAndLeavesTheOlderPictureAlone) {
  const auto& [signal, unnamedFiles] = GetParam();
  if (unnamedFiles && !FolderTakesUnnamedFiles()) GTEST_SKIP() << "no unnamed files in /tmp";
  Put("p.bmp", "the older picture");
  TProgramRun run(Program, EndlessRender, Options(), Environment(unnamedFiles));
  ASSERT_TRUE(WaitFor([&] {
    return run.Catches(signal.Signal) && !run.OpenFileIn(Folder_.string()).empty();
  })) << "no temporary file was opened";
  const std::string temporary = run.OpenFileIn(Folder_.string());
  if (unnamedFiles) {
    // Nothing shows in the folder; /proc shows the unnamed file as deleted.
    EXPECT_EQ(temporary.substr(temporary.size() - 10), " (deleted)") << temporary;
    EXPECT_EQ(Names(), std::set<std::string>{"p.bmp"});
  } else {
    EXPECT_EQ(temporary.rfind((Folder_ / ".p.bmp.").string(), 0), 0u) << temporary;
    EXPECT_EQ(Names().size(), 2u);
  }
  run.SendSignal(signal.Signal);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
  EXPECT_EQ(result.Signal, signal.Signal);
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(Names(), std::set<std::string>{"p.bmp"});
  EXPECT_EQ(Contents("p.bmp"), "the older picture");
}

INSTANTIATE_TEST_SUITE_P(Cases, EndTest,
                         ::testing::Combine(::testing::ValuesIn(SignalCases), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<EndTest::ParamType>& Info) {
                           return std::string(std::get<0>(Info.param).Name) +
                                  (std::get<1>(Info.param) ? "_unnamed_file" : "_named_file");
                         });

// SIGKILL cannot be caught: only a file without a name vanishes with the process.
TEST_F(SignalsFixture, KillLeavesNothingWhereTheFolderTakesUnnamedFiles) {
  if (!FolderTakesUnnamedFiles()) GTEST_SKIP() << "no unnamed files in /tmp";
  TProgramRun run(Program, EndlessRender, Options());
  ASSERT_TRUE(WaitFor([&] { return !run.OpenFileIn(Folder_.string()).empty(); }))
      << "no temporary file was opened";
  run.SendSignal(SIGKILL);
  const TRunResult result = run.Finish();
  EXPECT_EQ(result.Signal, SIGKILL);
  EXPECT_TRUE(Names().empty());
}

// Opening a pipe waits for a reader; Ctrl+C ends that wait as it ends a render.
TEST_F(SignalsFixture, CtrlCStopsTheWaitForAPipesReader) {
  ASSERT_EQ(mkfifo((Folder_ / "p.png").c_str(), 0600), 0);
  TProgramRun run(Program, {"--render", "-2.5", "-2", "4", "--limit", "100", "--output", "p.png"},
                  Options());
  ASSERT_TRUE(WaitFor([&] { return run.Catches(SIGINT) && run.WaitingCall() == SYS_openat; }))
      << "the program did not wait in the open";
  run.SendSignal(SIGINT);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode << ": " << result.Err;
  EXPECT_EQ(result.Signal, SIGINT);
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(Names(), std::set<std::string>{"p.png"});
  EXPECT_TRUE(fs::is_fifo(Folder_ / "p.png"));
}

// Ctrl+C on a terminal reaches the shell and the program alike. A shell that sees the program
// killed by SIGINT ends too, by SIGINT; one that sees an exit code, whatever it is, takes it for
// the program's own end and goes on with the script. The folder has no unnamed files here, so
// that the program's temporary file shows when it has begun.
TEST_F(SignalsFixture, ShellScriptStopsAtTheFirstCtrlC) {
  const std::string shell = "/bin/bash";
  if (!fs::exists(shell)) GTEST_SKIP() << "no " << shell;
  std::vector<std::string> script = {"-c", "\"$0\" \"$@\"; echo went on", Program};
  script.insert(script.end(), EndlessRender.begin(), EndlessRender.end());
  TProgramRun run(shell, script, Options(), Environment(false));
  ASSERT_TRUE(WaitFor([&] { return Names().size() == 1; })) << "no temporary file appeared";
  run.SendSignalToGroup(SIGINT);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
  EXPECT_EQ(result.Signal, SIGINT);
  EXPECT_EQ(result.Out, "");
  EXPECT_TRUE(Names().empty());
}

// The link stays; the file it names, which did not exist, gets the picture. The link is
// relative, so it is read from its own folder, not from the one the program runs in.
TEST_F(SignalsFixture, DanglingLinkIsFollowed) {
  fs::create_directories(Folder_ / "links");
  fs::create_directories(Folder_ / "pictures");
  fs::create_symlink("../pictures/new.png", Folder_ / "links" / "p.png");
  const TRunResult run = RunProgram(
      Program, {"--render", "-2.5", "-2", "4", "--limit", "100", "--output", "links/p.png"},
      Options());
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(fs::is_symlink(Folder_ / "links" / "p.png"));
  EXPECT_EQ(Names(Folder_ / "links"), std::set<std::string>{"p.png"});
  EXPECT_EQ(Names(Folder_ / "pictures"), std::set<std::string>{"new.png"});
  EXPECT_EQ(Contents("pictures/new.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A link to /dev/stdout, itself a link to /proc/self/fd/1, which only the system can follow to
// the pipe that the test reads: the picture goes into the pipe.
TEST_F(SignalsFixture, LinkToStandardOutputLeadsToItsPipe) {
  fs::create_symlink("/dev/stdout", Folder_ / "p.png");
  const TRunResult run = RunProgram(
      Program, {"--render", "-2.5", "-2", "4", "--limit", "100", "--output", "p.png"}, Options());
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(Names(), std::set<std::string>{"p.png"});
  EXPECT_TRUE(fs::is_symlink(Folder_ / "p.png"));
}

}  // namespace
