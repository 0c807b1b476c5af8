// --find through the built program: the levels it prints are nuclei by their definition, each
// deeper than the last, their --render words frame a black mini-brot, and a view without one
// ends with one line and exit status 1.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/png_reader.h"
#include "core/deep/exact_decimal.h"
#include "core/find/mini_brot.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

struct TLevel {
  std::int64_t Period = 0;
  std::string X, Y;
  std::string Size;
  std::vector<std::string> View;  // the words after "view "
};

// The levels of --find's output, five lines each.
std::vector<TLevel> ReadLevels(const std::string& Out) {
  std::vector<TLevel> levels;
  std::istringstream lines(Out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "level") {
      std::size_t k = 0;
      words >> k;
      EXPECT_EQ(k, levels.size() + 1) << line;
      levels.emplace_back();
    } else if (levels.empty()) {
      ADD_FAILURE() << "before any level: " << line;
    } else if (key == "period") {
      words >> levels.back().Period;
    } else if (key == "nucleus") {
      words >> levels.back().X >> levels.back().Y;
    } else if (key == "size") {
      words >> levels.back().Size;
    } else if (key == "view") {
      for (std::string word; words >> word;) levels.back().View.push_back(word);
    } else {
      ADD_FAILURE() << "unknown line: " << line;
    }
  }
  return levels;
}

// log2 of a positive decimal text, from its exact value: well below the doubles' range too.
double Log2Of(const std::string& Text) {
  mpq_t q;
  mpq_init(q);
  EXPECT_TRUE(ReadExactDecimal(Text, q)) << Text;
  mpz_t n, d;
  mpz_inits(n, d, nullptr);
  mpq_get_num(n, q);
  mpq_get_den(d, q);
  long ne = 0, de = 0;
  const double nm = mpz_get_d_2exp(&ne, n);
  const double dm = mpz_get_d_2exp(&de, d);
  mpz_clears(n, d, nullptr);
  mpq_clear(q);
  return std::log2(nm / dm) + double(ne - de);
}

class FindTest : public ::testing::Test {
 protected:
  TRunResult Run(const std::vector<std::string>& Arguments) const {
    return RunProgram(Program, Arguments, {Folder_.string(), false});
  }

  // The level's nucleus is a root of z_P to its printed digits, and no z_n before it is as small.
  static void ExpectNucleus(const TLevel& Level) {
    // The printed digits are about 10^-6 of the size from the nucleus; 64 bits past them.
    const std::int64_t bits = std::int64_t(-Log2Of(Level.Size)) + 128;
    const std::vector<double> orbit = OrbitLog2(Level.X, Level.Y, Level.Period, bits);
    ASSERT_EQ(orbit.size(), std::size_t(Level.Period));
    EXPECT_LT(orbit.back(), -12) << "period " << Level.Period;
    for (std::size_t n = 0; n + 1 < orbit.size(); ++n)
      ASSERT_GT(orbit[n], orbit.back() + 8) << "z_" << n + 1 << " of " << Level.Period;
  }

  // Renders the level's view at Size x Size; the pixels at and beside its centre, which is the
  // nucleus, are black.
  void ExpectBlackCentre(const TLevel& Level, int Size) const {
    std::vector<std::string> words = Level.View;
    ASSERT_GE(words.size(), 6u);
    ASSERT_EQ(words[0], "--render");
    const std::string size = std::to_string(Size);
    words.insert(words.end(), {"--size", size, "--quiet", "--output", "framed.png"});
    const TRunResult run = Run(words);
    ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
    TPngReader reader((Folder_ / "framed.png").string());
    const std::vector<TColourValue> palette = reader.Palette();
    std::vector<std::uint8_t> row(reader.Width());
    // Pixel (col, row) lies at (X + col SIDE / W, Y + (H - row) SIDE / W): (W/2, H/2) is the
    // centre.
    const int middle = Size / 2;
    for (int r = 0; r < Size; ++r) {
      reader.ReadRow(row.data());
      if (r < middle - 1 || r > middle + 1) continue;
      for (int c = middle - 1; c <= middle + 1; ++c) {
        if (r != middle && c != middle) continue;
        EXPECT_EQ(palette.at(row[std::size_t(c)]), 0u) << "pixel " << c << ", " << r;
      }
    }
  }

  const TScratchFolder Scratch_{"ostrilo-find"};
  const fs::path Folder_ = Scratch_.Path();
};

struct TKnownCase {
  const char* Name;
  std::vector<std::string> Words;
  std::int64_t Period;
};

// Period 3: the real nucleus near -1.7549 (z_3(c) = c (c^3 + 2c^2 + c + 1)). Period 998: the
// mini-brot that the well-known seahorse-valley point is zoomed toward.
const TKnownCase KnownCases[] = {
    {"period_3", {"--find", "-1.76", "-0.005", "0.01"}, 3},
    {"period_998",
     {"--find", "-0.74364388703716", "0.13182590420531", "1e-9", "--limit", "100000"},
     998},
};

class KnownTest : public FindTest, public ::testing::WithParamInterface<TKnownCase> {};

TEST_P(KnownTest, PrintsTheNucleusAndAViewThatShowsIt) {
  const TRunResult run = Run(GetParam().Words);
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::vector<TLevel> levels = ReadLevels(run.Out);
  ASSERT_EQ(levels.size(), 1u) << run.Out;
  EXPECT_EQ(levels[0].Period, GetParam().Period);
  ExpectNucleus(levels[0]);
  ExpectBlackCentre(levels[0], 24);
}

INSTANTIATE_TEST_SUITE_P(Cases, KnownTest, ::testing::ValuesIn(KnownCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// From a view the window shows to a mini-brot past 1e-100, the depth the README walks to.
TEST_F(FindTest, DepthGoesPastTenToTheMinusHundred) {
  const TRunResult run =
      Run({"--find", "-1.77", "-0.01", "0.02", "--limit", "100000", "--depth", "8"});
  ASSERT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
  const std::vector<TLevel> levels = ReadLevels(run.Out);
  ASSERT_EQ(levels.size(), 8u) << run.Out;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE("level " + std::to_string(k + 1));
    ExpectNucleus(levels[k]);
    if (k == 0) continue;
    EXPECT_GT(levels[k].Period, levels[k - 1].Period);
    EXPECT_LT(Log2Of(levels[k].Size), Log2Of(levels[k - 1].Size));
  }
  // Below 1e-100, about 2^-332.2.
  EXPECT_LT(Log2Of(levels.back().Size), -333);
  ExpectBlackCentre(levels.back(), 24);
}

struct TFailCase {
  const char* Name;
  std::vector<std::string> Words;
  const char* Message;
};

const TFailCase FailCases[] = {
    {"limit_below_the_period",
     {"--find", "-1.76", "-0.005", "0.01", "--limit", "2"},
     "ostrilo: no mini-brot found: no period up to the limit: the corners' orbits never surround "
     "0 (raise --limit)\n"},
    {"outside_the_set",
     {"--find", "10", "10", "1"},
     "ostrilo: no mini-brot found: a corner's orbit escaped before any period was found: the "
     "view lies outside the set\n"},
};

class FailTest : public FindTest, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(FailTest, SaysWhyInOneLine) {
  const TRunResult run = Run(GetParam().Words);
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailTest, ::testing::ValuesIn(FailCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
