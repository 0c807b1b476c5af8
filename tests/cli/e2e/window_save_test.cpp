// The window and the command line draw the same picture: for a region and a limit typed as the
// edit boxes show them, the file that the window's Save writes and the file that
// "ostrilo --render X Y SIDE --output FILE.bmp" writes are the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tests/cli/e2e/run_program.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {

struct TWindowCase {
  const char* Name;
  const char* X;  // the texts the user types and the edit boxes show
  const char* Y;
  const char* Side;
  const char* Limit;
  TRegion Region;  // what the texts read as
};

const TWindowCase WindowCases[] = {
    {"default", "-2.5", "-2", "4", "1000", DefaultRegion},
    {"seahorse", "-0.748", "0.095", "0.006", "500", {-0.748, 0.095, 0.006}},
    {"hexadecimal_limit", "-1.5", "0", "1", "$3E8", {-1.5, 0, 1}},
    {"deep",
     "-0.743643887037151",
     "0.13182590420533",
     "3E-12",
     "2000",
     {-0.743643887037151, 0.13182590420533, 3E-12}},
};

std::string Contents(const std::string& Name) {
  std::ifstream file(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// In a fresh empty working directory, where Save writes its files.
class WindowSaveTest : public MainFormTest, public ::testing::WithParamInterface<TWindowCase> {
 protected:
  void SetUp() override {
    Scratch_.emplace("ostrilo-window-cli");
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    Scratch_.reset();
  }

  std::optional<TScratchDirectory> Scratch_;
};

TEST_P(WindowSaveTest, SavedFileIsTheCommandLinesFile) {
  const TWindowCase& c = GetParam();
  ClickReset();
  // The square as a selection or the history would leave it, and the limit as typed.
  MainForm->NewRegionX = c.Region.X;
  MainForm->NewRegionY = c.Region.Y;
  MainForm->NewRegionSize = c.Region.Size;
  MainForm->Edit3->SetText(c.Limit);
  testkit::Click(MainForm->Zoom);
  ASSERT_EQ(MainForm->STS->Caption(), "Completed.");
  EXPECT_EQ(MainForm->Edit1->Text(), c.X);
  EXPECT_EQ(MainForm->Edit2->Text(), c.Y);

  const testkit::TBoxWatcher boxes;
  testkit::Click(MainForm->Save);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const std::string saved = boxes.Boxes()[0].Text.substr(0, boxes.Boxes()[0].Text.find(' '));
  ASSERT_TRUE(fs::exists(saved)) << boxes.Boxes()[0].Text;

  const TRunResult run =
      RunProgram(OSTRILO_PROGRAM,
                 {"--render", c.X, c.Y, c.Side, "--limit", c.Limit, "--output", "command-line.bmp"},
                 {Scratch_->Path().string(), false});
  ASSERT_TRUE(run.Exited) << "signal " << run.Signal;
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::string window = Contents(saved);
  EXPECT_EQ(window.size(), std::size_t{14 + 40 + 400 * 400 * 3});
  EXPECT_TRUE(window == Contents("command-line.bmp")) << "the files differ";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSaveTest, ::testing::ValuesIn(WindowCases), CaseName());

}  // namespace
