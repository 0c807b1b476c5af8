// ostrilo-cli, the command line as a program of its own: the same files as "ostrilo --render",
// its own name in what it prints, and no part of Qt among the libraries it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/usage.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {

const std::string Window = OSTRILO_PROGRAM;
const std::string Alone = OSTRILO_CLI_PROGRAM;

class AloneTest : public ::testing::Test {
 protected:
  // Runs Program in this test's scratch folder, not as a terminal, so the files it writes land in
  // Folder_ and Contents can read them by name.
  TRunResult Run(const std::string& Program, const std::vector<std::string>& Arguments) const {
    return RunProgram(Program, Arguments, {Folder_.string(), false});
  }

  // Reads the whole file as bytes in binary mode so that two outputs compare exactly; a missing
  // file gives an empty string.
  std::string Contents(const std::string& Name) const {
    std::ifstream file(Folder_ / Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Scratch_ must stay declared before Folder_: members are built in declaration order, and
  // Folder_ is read from Scratch_.
  const TScratchFolder Scratch_{"ostrilo-alone"};
  const fs::path Folder_ = Scratch_.Path();
};

TEST_F(AloneTest, WritesTheFilesOstriloWrites) {
  // Each request ends in --output, so each program's own file name is appended after it.
  const std::vector<std::vector<std::string>> requests = {
      {"--render", "-2.5", "-2", "4", "--size", "200x150", "--limit", "200", "--output"},
      {"--render", "-0.748", "0.095", "0.006", "--limit", "300", "--size", "90", "--output"},
      {"--render", "-2.5", "-2", "4", "--part", "1/3", "--limit", "100", "--output"},
  };
  for (const auto& request : requests) {
    for (const char* extension : {".png", ".bmp"}) {
      // Only the third request has --part at index 4, and it runs as PNG only: 3 requests by 2
      // extensions give 5 pairs of files.
      if (request[4] == "--part" && std::string(extension) == ".bmp") continue;
      std::vector<std::string> window = request, alone = request;
      window.push_back(std::string("window") + extension);
      alone.push_back(std::string("alone") + extension);
      const TRunResult first = Run(Window, window);
      const TRunResult second = Run(Alone, alone);
      ASSERT_EQ(first.ExitCode, ExitSuccess) << first.Err;
      ASSERT_EQ(second.ExitCode, ExitSuccess) << second.Err;
      const std::string written = Contents(std::string("window") + extension);
      // An empty file here would let the next comparison pass with no picture written.
      EXPECT_FALSE(written.empty());
      EXPECT_TRUE(written == Contents(std::string("alone") + extension))
          << request[1] << " " << extension;
    }
  }
}

TEST_F(AloneTest, NamesItself) {
  const TRunResult version = Run(Alone, {"--version"});
  EXPECT_EQ(version.ExitCode, ExitSuccess);
  EXPECT_EQ(version.Out, std::string("ostrilo-cli ") + OSTRILO_PROJECT_VERSION + "\n");
  // With no words at all, the program fails with the usage status and names the missing --render.
  const TRunResult bare = Run(Alone, {});
  EXPECT_EQ(bare.ExitCode, ExitUsage);
  EXPECT_EQ(bare.Err, "ostrilo-cli: missing --render X Y SIDE\n" + UsageLine("ostrilo-cli") + "\n");
  const TRunResult help = Run(Alone, {"--help"});
  // Searching backwards from position 0 can only match at 0, so this checks that the help starts
  // with the usage line.
  EXPECT_EQ(help.Out.rfind(UsageLine("ostrilo-cli") + "\n", 0), 0u) << help.Out;
  EXPECT_EQ(help.Out.find("opens its window"), std::string::npos) << help.Out;
}

// The window's --view, given to the program without a window, says where it belongs.
TEST_F(AloneTest, SendsTheWindowsViewToOstrilo) {
  // Three ways to ask for the window: --view with a point, --view= with a file, and --view after a
  // complete render; each gets the same refusal and nothing on standard output.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--view", "-0.5", "0", "1"},
        {"--view=zoom.png"},
        {"--render", "-2.5", "-2", "4", "--output", "a.png", "--view", "a.png"}}) {
    const TRunResult run = Run(Alone, words);
    EXPECT_EQ(run.ExitCode, ExitUsage) << words[0];
    EXPECT_EQ(run.Err,
              "ostrilo-cli: --view: opens the window, which belongs to ostrilo (ostrilo "
              "--view ...)\n" +
                  UsageLine("ostrilo-cli") + "\n")
        << words[0];
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(AloneTest, LoadsNoPartOfQt) {
  const TRunResult ldd = Run("/usr/bin/ldd", {Alone});
  ASSERT_EQ(ldd.ExitCode, 0) << ldd.Err;
  // libpng must appear, so an empty or failed listing cannot pass the check for Qt below.
  EXPECT_NE(ldd.Out.find("libpng"), std::string::npos) << ldd.Out;
  EXPECT_EQ(ldd.Out.find("Qt"), std::string::npos) << ldd.Out;
}

}  // namespace
