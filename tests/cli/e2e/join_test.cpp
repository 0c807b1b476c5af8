// Parts and joins through the built program: a picture rendered in parts and joined, in PNG or
// BMP, is byte for byte the file that one render of the whole writes; every set of parts that
// cannot be joined is refused with the file and what is wrong, and leaves no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/png_reader.h"
#include "cli/png_writer.h"
#include "cli/usage.h"
#include "tests/cli/e2e/folder_files.h"
#include "tests/cli/e2e/run_program.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"
#include "toolkit/byte_sink.h"

namespace fs = std::filesystem;

namespace {

const std::string Program = OSTRILO_PROGRAM;

// Runs the program in Folder; true when it ended with exit code 0.
bool Succeeds(const fs::path& Folder, const std::vector<std::string>& Arguments) {
  const TRunResult run = RunProgram(Program, Arguments, {Folder.string(), false});
  EXPECT_TRUE(run.Exited && run.ExitCode == 0) << run.Err;
  return run.Exited && run.ExitCode == 0;
}

// The view of every picture here: the seahorse valley at a limit where most pixels escape.
std::vector<std::string> Render(const std::string& Size, const std::string& Limit = "300") {
  return {"--render", "-0.748", "0.095", "0.006", "--size", Size, "--limit", Limit, "--quiet"};
}

struct TJoinCase {
  const char* Name;
  const char* Size;
  int Parts;
  const char* Extension;
};

const TJoinCase JoinCases[] = {
    {"one_part_png", "60x37", 1, ".png"},         {"two_parts_bmp", "61x37", 2, ".bmp"},
    {"three_parts_png", "50x40", 3, ".png"},      {"three_parts_bmp", "50x41", 3, ".bmp"},
    {"seven_parts_png", "33x50", 7, ".png"},      {"seven_parts_bmp", "34x50", 7, ".bmp"},
    {"as_many_parts_as_rows", "40x7", 7, ".png"},
};

class JoinTest : public ::testing::TestWithParam<TJoinCase> {
 protected:
  const TScratchFolder Scratch_{"ostrilo-join"};
  const fs::path Folder_ = Scratch_.Path();
};

// The parts are given last part first: the order of the words does not matter.
TEST_P(JoinTest, JoinedPartsAreTheWholeRender) {
  const TJoinCase& c = GetParam();
  const std::string whole = std::string("whole") + c.Extension;
  std::vector<std::string> arguments = Render(c.Size);
  arguments.insert(arguments.end(), {"--output", whole});
  ASSERT_TRUE(Succeeds(Folder_, arguments));

  std::vector<std::string> join = {"--join"};
  for (int k = c.Parts - 1; k >= 0; --k) {
    const std::string part = "part-" + std::to_string(k) + ".png";
    arguments = Render(c.Size);
    arguments.insert(arguments.end(), {"--part", std::to_string(k) + "/" + std::to_string(c.Parts),
                                       "--output", part});
    ASSERT_TRUE(Succeeds(Folder_, arguments));
    const std::optional<TView> view = ReadPngView((Folder_ / part).string());
    ASSERT_TRUE(view.has_value());
    ASSERT_TRUE(view->Part.has_value());
    EXPECT_EQ(*view->Part, (TPart{k, c.Parts}));
    join.push_back(part);
  }
  const std::string joined = std::string("joined") + c.Extension;
  join.insert(join.end(), {"--output", joined, "--quiet"});
  ASSERT_TRUE(Succeeds(Folder_, join));
  const std::string expected = FileContents(Folder_ / whole);
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(FileContents(Folder_ / joined) == expected)
      << "the joined file differs from the whole";
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinTest, ::testing::ValuesIn(JoinCases), CaseName());

struct TRefusalCase {
  const char* Name;
  std::vector<std::string> Parts;
  const char* Output;
  const char* Message;  // after "ostrilo: "
};

// The files every refusal draws from: parts 0, 1 and 2 of 3 of a picture 40 x 30, each part of
// another render beside them, a whole picture, parts naming limits that --limit refuses, and files
// that are broken in some way.
class JoinRefusalTest : public ::testing::TestWithParam<TRefusalCase> {
 protected:
  static void SetUpTestSuite() {
    Scratch_.emplace("ostrilo-join");
    Folder_ = Scratch_->Path();
    // GCC 12 warns falsely of overlapping copies in "a" + std::to_string(k) (GCC bug 105329).
    for (const auto& [name, k] : {std::pair("a0.png", 0), {"a1.png", 1}, {"a2.png", 2}})
      RenderPart(name, "40x30", "300", k, 3);
    RenderPart("other_limit.png", "40x30", "301", 1, 3);
    RenderPart("other_size.png", "40x31", "300", 1, 3);
    RenderPart("other_count.png", "40x30", "300", 1, 2);
    std::vector<std::string> arguments = Render("40x30");
    arguments.insert(arguments.end(), {"--output", "whole.png"});
    Succeeds(Folder_, arguments);
    // A whole set of parts naming limit 0, as one render with that limit would have written them.
    for (const auto& [name, part] :
         {std::pair("zero0.png", "a0.png"), {"zero1.png", "a1.png"}, {"zero2.png", "a2.png"}})
      PutPartWithLimit(name, part, 0);
    PutPartWithLimit("negative.png", "a1.png", -5);
    Put("text.png", "not a picture");
    const std::string part = FileContents(Folder_ / "a1.png");
    Put("cut.png", part.substr(0, part.size() - 40));
    // The checksum of the pixels' first chunk no longer fits its data.
    std::string damaged = part;
    const std::size_t idat = damaged.find("IDAT");
    std::size_t length = 0;
    for (std::size_t i = idat - 4; i < idat; ++i) length = length << 8 | std::uint8_t(damaged[i]);
    damaged[idat + 4 + length] = char(damaged[idat + 4 + length] ^ 0x55);
    Put("damaged.png", damaged);
  }
  static void TearDownTestSuite() { Scratch_.reset(); }

  static void RenderPart(const std::string& Name, const std::string& Size, const std::string& Limit,
                         int K, int N) {
    std::vector<std::string> arguments = Render(Size, Limit);
    arguments.insert(arguments.end(),
                     {"--part", std::to_string(K) + "/" + std::to_string(N), "--output", Name});
    Succeeds(Folder_, arguments);
  }
  // The part that Part is, but naming Limit; its pixels are all the palette's first colour.
  static void PutPartWithLimit(const std::string& Name, const std::string& Part,
                               std::int32_t Limit) {
    TView view = ReadPngView((Folder_ / Part).string()).value();
    view.Limit = Limit;
    const std::int32_t rows = PartRows(view.Height, *view.Part).Count;
    TMemorySink sink;
    TPngWriter writer(std::uint32_t(view.Width), std::uint32_t(rows), view, sink);
    const std::vector<std::uint8_t> row(std::size_t(view.Width));
    for (std::int32_t r = 0; r < rows; ++r) writer.AddRow(row.data());
    writer.Finish();
    Put(Name, {sink.Bytes.begin(), sink.Bytes.end()});
  }
  static void Put(const std::string& Name, const std::string& Bytes) {
    std::ofstream(Folder_ / Name, std::ios::binary) << Bytes;
  }

  static std::optional<TScratchFolder> Scratch_;
  static fs::path Folder_;
};

std::optional<TScratchFolder> JoinRefusalTest::Scratch_;
fs::path JoinRefusalTest::Folder_;

const TRefusalCase RefusalCases[] = {
    {"part_missing", {"a0.png", "a2.png"}, "out.png", "part 1/3 is missing"},
    {"part_twice",
     {"a0.png", "a1.png", "a1.png", "a2.png"},
     "out.png",
     "'a1.png': part 1/3 again, as 'a1.png' is"},
    {"same_part_in_two_files",
     {"a0.png", "a1.png", "other_limit.png", "a2.png"},
     "out.bmp",
     "'other_limit.png': part of another render than 'a0.png'"},
    {"other_size",
     {"a0.png", "other_size.png", "a2.png"},
     "out.png",
     "'other_size.png': part of another render than 'a0.png'"},
    {"other_count",
     {"a0.png", "other_count.png", "a2.png"},
     "out.png",
     "'other_count.png': part of another render than 'a0.png'"},
    {"whole_picture",
     {"a0.png", "whole.png"},
     "out.png",
     "'whole.png': not a part file of a render"},
    {"limit_zero",
     {"zero0.png", "zero1.png", "zero2.png"},
     "out.png",
     "'zero0.png': its limit '0' is not between 1 and 2147483647"},
    {"limit_negative",
     {"negative.png", "a0.png", "a2.png"},
     "out.bmp",
     "'negative.png': its limit '-5' is not between 1 and 2147483647"},
    {"not_a_png", {"text.png", "a0.png"}, "out.png", "'text.png': not a PNG file"},
    {"no_such_file",
     {"a0.png", "a1.png", "a2.png", "gone.png"},
     "out.png",
     "'gone.png': No such file or directory"},
    {"cut_short_png",
     {"a0.png", "cut.png", "a2.png"},
     "out.png",
     "'cut.png': damaged: the file ends too soon"},
    {"cut_short_bmp",
     {"a0.png", "cut.png", "a2.png"},
     "out.bmp",
     "'cut.png': damaged: the file ends too soon"},
    {"damaged_png",
     {"a0.png", "damaged.png", "a2.png"},
     "out.png",
     "'damaged.png': damaged: IDAT: CRC error"},
    {"damaged_bmp",
     {"a0.png", "damaged.png", "a2.png"},
     "out.bmp",
     "'damaged.png': damaged: IDAT: CRC error"},
};

TEST_P(JoinRefusalTest, NamesTheFileAndWritesNothing) {
  const TRefusalCase& c = GetParam();
  const std::set<std::string> before = FileNames(Folder_);
  std::vector<std::string> arguments = {"--join"};
  arguments.insert(arguments.end(), c.Parts.begin(), c.Parts.end());
  arguments.insert(arguments.end(), {"--output", c.Output});
  const TRunResult run = RunProgram(Program, arguments, {Folder_.string(), false});
  ASSERT_TRUE(run.Exited);
  EXPECT_EQ(run.ExitCode, ExitUsage);
  EXPECT_EQ(run.Err, std::string("ostrilo: ") + c.Message + "\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(FileNames(Folder_), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinRefusalTest, ::testing::ValuesIn(RefusalCases), CaseName());

}  // namespace
