// Zoom films through the built program: every frame is byte for byte what --render writes of the
// line --list prints for it; --range renders only its frames; a frame already there is rewritten;
// the bar counts frames; a signal ends the film as it ends a render.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/e2e/folder_files.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

std::vector<std::string> Joined(std::vector<std::string> Words,
                                const std::vector<std::string>& More) {
  Words.insert(Words.end(), More.begin(), More.end());
  return Words;
}

std::vector<std::string> WordsOf(const std::string& Line) {
  std::istringstream stream(Line);
  return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

struct TFilmCase {
  const char* Name;
  std::vector<std::string> Film;  // --film, --frames, --limit, --size, --range
  const char* Pattern;
  std::vector<const char*> Files;  // the frames' files the film writes
};

const TFilmCase FilmCases[] = {
    {"growing_limit_wide_png",
     {"--film", "-0.748", "0.095", "0.006", "--frames", "4", "--limit", "50:400", "--size",
      "24x16"},
     "f-%05d.png",
     {"f-00000.png", "f-00001.png", "f-00002.png", "f-00003.png"}},
    {"constant_limit_tall_bmp_range",
     {"--film", "-0.7454", "0.113", "0.0006", "--frames", "6", "--limit", "300", "--size", "15x21",
      "--range", "2-4"},
     "%d.bmp",
     {"2.bmp", "3.bmp", "4.bmp"}},
    {"one_frame_is_the_target",
     {"--film", "-1.77", "-0.015", "0.03", "--frames", "1", "--size", "20"},
     "z%02d.png",
     {"z00.png"}},
};

class FilmTest : public ::testing::TestWithParam<TFilmCase> {
 protected:
  TRunResult Run(const std::vector<std::string>& Arguments, bool Terminal = false) const {
    return RunProgram(Program, Arguments, {Folder_.string(), Terminal});
  }

  const TScratchFolder Scratch_{"ostrilo-film"};
  const fs::path Folder_ = Scratch_.Path();
};

// A frame whose file is there before the film is simply written again.
TEST_P(FilmTest, EveryFrameIsTheRenderOfItsListedLine) {
  const TFilmCase& c = GetParam();
  const std::string stale = c.Files.back();
  std::ofstream(Folder_ / stale) << "a frame of an older film";

  const TRunResult film = Run(Joined(c.Film, {"--output", c.Pattern}));
  ASSERT_TRUE(film.Exited && film.ExitCode == 0) << film.Err;
  EXPECT_EQ(film.Out, "");
  EXPECT_EQ(FileNames(Folder_), std::set<std::string>(c.Files.begin(), c.Files.end()));

  const TRunResult list = Run(Joined(c.Film, {"--list"}));
  ASSERT_TRUE(list.Exited && list.ExitCode == 0) << list.Err;
  std::istringstream lines(list.Out);
  std::vector<std::string> size = {c.Film.begin(), c.Film.end()};
  size = {"--size", *(std::find(size.begin(), size.end(), "--size") + 1)};
  std::string line;
  std::size_t frames = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(frames, c.Files.size()) << list.Out;
    std::vector<std::string> words = WordsOf(line);
    ASSERT_EQ(words.size(), 7u) << line;
    const std::string file = c.Files[frames++];
    const std::string number = file.substr(file.find_first_of("0123456789"));
    EXPECT_EQ(std::stoi(number), std::stoi(words[0])) << line;
    words.erase(words.begin());
    const std::string rendered = std::string("render") + file.substr(file.find('.'));
    const TRunResult render = Run(Joined(Joined(words, size), {"--output", rendered}));
    ASSERT_TRUE(render.Exited && render.ExitCode == 0) << line << "\n" << render.Err;
    const std::string expected = FileContents(Folder_ / rendered);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(FileContents(Folder_ / file) == expected) << file << " differs from " << line;
  }
  EXPECT_EQ(frames, c.Files.size()) << list.Out;
}

INSTANTIATE_TEST_SUITE_P(Cases, FilmTest, ::testing::ValuesIn(FilmCases), CaseName());

class FilmFixture : public FilmTest {};

// The last line counts every frame of the range and says no time is left.
TEST_F(FilmFixture, TheBarCountsFrames) {
  const TRunResult run = Run({"--film", "-0.748", "0.095", "0.006", "--frames", "9", "--range",
                              "2-6", "--size", "30", "--output", "f-%d.png"},
                             true);
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
  EXPECT_EQ(run.Err.rfind("\r[", 0), 0u) << run.Err;
  EXPECT_NE(run.Err.find("100%  5/5 frames"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find(" elapsed, 0:00 left"), std::string::npos) << run.Err;
}

// A film that would take hours ends by the signal like a render: the frames written stay, the
// frame in progress leaves no file, and nothing after it is begun.
TEST_F(FilmFixture, ASignalEndsTheFilm) {
  TProgramRun run(Program,
                  {"--film", "-0.748", "0.095", "0.006", "--frames", "3", "--limit", "1:2147483647",
                   "--size", "600", "--output", "f-%d.png"},
                  {Folder_.string(), false});
  ASSERT_TRUE(WaitFor([&] { return FileNames(Folder_).count("f-0.png") == 1; }))
      << "the first frame was not written";
  ASSERT_TRUE(WaitFor([&] { return !run.OpenFileIn(Folder_.string()).empty(); }))
      << "the second frame was not begun";
  run.SendSignal(SIGTERM);
  const TRunResult result = run.Finish();
  EXPECT_FALSE(result.Exited) << "exit code " << result.ExitCode;
  EXPECT_EQ(result.Signal, SIGTERM);
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(FileNames(Folder_), std::set<std::string>{"f-0.png"});
}

// The README's sample of --list is the line the program prints for the film the README shows.
TEST_F(FilmFixture, TheReadmesListedLineIsItsFilms) {
  std::ifstream readme(OSTRILO_README);
  ASSERT_TRUE(readme) << OSTRILO_README;
  std::vector<std::string> film;
  std::string sample, line;
  bool inFilm = false;
  while (std::getline(readme, line)) {
    if (line.rfind("    ostrilo --film ", 0) == 0) inFilm = film.empty();
    if (inFilm) {
      for (const std::string& word : WordsOf(line))
        if (word != "\\") film.push_back(word);
      inFilm = !line.empty() && line.back() == '\\';
    }
    if (line.rfind("    3 --render ", 0) == 0) sample = line.substr(4);
  }
  ASSERT_FALSE(film.empty());
  ASSERT_FALSE(sample.empty());
  // Without the program's name and the --output the list does not need.
  film.erase(film.begin());
  const auto output = std::find(film.begin(), film.end(), "--output");
  ASSERT_NE(output, film.end());
  film.erase(output, output + 2);
  const TRunResult list = Run(Joined(film, {"--list"}));
  ASSERT_TRUE(list.Exited && list.ExitCode == 0) << list.Err;
  std::istringstream lines(list.Out);
  std::string listed;
  for (int k = 0; k <= 3; ++k) std::getline(lines, listed);
  EXPECT_EQ(listed, sample);
}

}  // namespace
