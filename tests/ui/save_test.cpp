// Saving the picture to numbered BMP files in the working directory.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/main_form_fixture.h"
#include "tests/support/scratch_directory.h"

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t BmpFileSize = 14 + 40 + 400 * 400 * 3;

// Runs every test in a fresh empty working directory.
class SaveTest : public MainFormTest {
 protected:
  void SetUp() override {
    Scratch_.emplace("ostrilo-save");
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    Scratch_.reset();
  }

  // Clicks Save and returns the one box it showed.
  testkit::TBoxRecord ClickSave() {
    const testkit::TBoxWatcher boxes;
    testkit::Click(MainForm->Save);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    return boxes.Boxes().empty() ? testkit::TBoxRecord{} : boxes.Boxes()[0];
  }

  static std::string FileName(int Number) { return "zelt-" + std::to_string(Number) + ".bmp"; }

  // N from the box text "zelt-N.bmp saved.", or 0 for any other text.
  static int SavedNumber(const std::string& Text) {
    int number = 0, end = 0;
    if (std::sscanf(Text.c_str(), "zelt-%d.bmp saved.%n", &number, &end) != 1 ||
        std::size_t(end) != Text.size() || Text != FileName(number) + " saved.") {
      return 0;
    }
    return number;
  }

  static std::string Command(const std::string& Line) {
    std::string out;
    FILE* pipe = popen(Line.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    pclose(pipe);
    return out;
  }

  static std::uint16_t BitsPerPixel(const std::string& FileName) {
    std::ifstream file(FileName, std::ios::binary);
    file.seekg(28);
    unsigned char bytes[2] = {};
    file.read(reinterpret_cast<char*>(bytes), 2);
    return std::uint16_t(bytes[0] | (bytes[1] << 8));
  }

  std::optional<TScratchDirectory> Scratch_;
};
}  // namespace

// The program numbers its saves per process, and other tests in this process may have saved
// before: the numbers are checked from where this test's first save starts.
TEST_F(SaveTest, NumbersEveryAttemptAndReportsFailures) {
  ClickReset();

  testkit::TBoxRecord box = ClickSave();
  const int first = SavedNumber(box.Text);
  ASSERT_GE(first, 1) << box.Text;
  EXPECT_EQ(box.Caption, "Ostrilo");
  EXPECT_TRUE(box.NoIcon);
  EXPECT_EQ(box.ButtonCount, 1);
  EXPECT_EQ(fs::file_size(FileName(first)), BmpFileSize);

  {  // a file left by an earlier run is overwritten without a question
    std::ofstream(FileName(first + 1)) << "an older picture";
  }
  EXPECT_EQ(ClickSave().Text, FileName(first + 1) + " saved.");
  EXPECT_EQ(fs::file_size(FileName(first + 1)), BmpFileSize);

  fs::create_directory(FileName(first + 2));
  box = ClickSave();
  EXPECT_EQ(box.Text, "Cannot create file " + FileName(first + 2) + ".");
  EXPECT_EQ(box.Caption, Application->Title());
  EXPECT_TRUE(box.StopIcon);

  fs::create_symlink("/dev/full", FileName(first + 3));
  box = ClickSave();
  EXPECT_EQ(box.Text, "Stream write error.");
  EXPECT_TRUE(box.StopIcon);

  // A failed save uses up its number as well.
  for (int n = first + 4; n <= first + 9; ++n) {
    EXPECT_EQ(ClickSave().Text, FileName(n) + " saved.");
  }
  EXPECT_EQ(fs::file_size(FileName(first + 9)), BmpFileSize);
  EXPECT_TRUE(fs::is_directory(FileName(first + 2)));
  EXPECT_EQ(testkit::ReadImageFile(FileName(first)).Pixels,
            testkit::ReadImageFile(FileName(first + 9)).Pixels);
}

TEST_F(SaveTest, FileHoldsExactlyThePictureWithoutTheBand) {
  ClickReset();
  testkit::Press(MainForm->Image1, TMouseButton::mbLeft, 50, 50);
  testkit::Release(MainForm->Image1, TMouseButton::mbLeft, 250, 50);
  ASSERT_EQ(MainForm->Shape1->Width(), 200);  // the band is shown over the picture

  const testkit::TBoxRecord box = ClickSave();
  ASSERT_GE(SavedNumber(box.Text), 1) << box.Text;
  const std::string name = FileName(SavedNumber(box.Text));
  ASSERT_TRUE(fs::exists(name)) << box.Text;

  const testkit::TPicture saved = testkit::ReadImageFile(name);
  const testkit::TPicture shown = testkit::BitmapOf(MainForm->Image1);
  ASSERT_EQ(saved.Width, 400);
  ASSERT_EQ(saved.Height, 400);
  EXPECT_EQ(saved.Pixels, shown.Pixels);
  EXPECT_EQ(PixelsDifferingFromCore(DefaultRegion, 1000, 2), 0);
  EXPECT_EQ(BitsPerPixel(name), 24);
  EXPECT_EQ(Command("identify -format '%m %w %h' " + name), "BMP3 400 400");
}
