// Saving the picture to numbered BMP files in the working directory.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/main_form_fixture.h"

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t BmpFileSize = 14 + 40 + 400 * 400 * 3;

// Runs every test in a fresh empty working directory.
class SaveTest : public MainFormTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrilo-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Directory_ = pattern;
    Previous_ = fs::current_path();
    fs::current_path(Directory_);
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    fs::current_path(Previous_);
    fs::remove_all(Directory_);
  }

  // Clicks Save and returns the one box it showed.
  testkit::TBoxRecord ClickSave() {
    const testkit::TBoxWatcher boxes;
    testkit::Click(MainForm->Save);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    return boxes.Boxes().empty() ? testkit::TBoxRecord{} : boxes.Boxes()[0];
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

  fs::path Directory_;
  fs::path Previous_;
};
}  // namespace

// The counter is per process, so the whole numbered sequence is one test.
TEST_F(SaveTest, NumbersEveryAttemptAndReportsFailures) {
  ClickReset();

  testkit::TBoxRecord box = ClickSave();
  EXPECT_EQ(box.Text, "zelt-1.bmp saved.");
  EXPECT_EQ(box.Caption, "Ostrilo");
  EXPECT_TRUE(box.NoIcon);
  EXPECT_EQ(box.ButtonCount, 1);
  EXPECT_EQ(fs::file_size("zelt-1.bmp"), BmpFileSize);

  {  // a file left by an earlier run is overwritten without a question
    std::ofstream("zelt-2.bmp") << "an older picture";
  }
  EXPECT_EQ(ClickSave().Text, "zelt-2.bmp saved.");
  EXPECT_EQ(fs::file_size("zelt-2.bmp"), BmpFileSize);

  fs::create_directory("zelt-3.bmp");
  box = ClickSave();
  EXPECT_EQ(box.Text, "Cannot create file zelt-3.bmp.");
  EXPECT_EQ(box.Caption, Application->Title());
  EXPECT_TRUE(box.StopIcon);

  fs::create_symlink("/dev/full", "zelt-4.bmp");
  box = ClickSave();
  EXPECT_EQ(box.Text, "Stream write error.");
  EXPECT_TRUE(box.StopIcon);

  for (int n = 5; n <= 10; ++n) {
    EXPECT_EQ(ClickSave().Text, "zelt-" + std::to_string(n) + ".bmp saved.");
  }
  EXPECT_EQ(fs::file_size("zelt-10.bmp"), BmpFileSize);
  EXPECT_TRUE(fs::is_directory("zelt-3.bmp"));
  EXPECT_EQ(testkit::ReadImageFile("zelt-1.bmp").Pixels,
            testkit::ReadImageFile("zelt-10.bmp").Pixels);
}

TEST_F(SaveTest, FileHoldsExactlyThePictureWithoutTheBand) {
  ClickReset();
  testkit::Press(MainForm->Image1, TMouseButton::mbLeft, 50, 50);
  testkit::Release(MainForm->Image1, TMouseButton::mbLeft, 250, 50);
  ASSERT_EQ(MainForm->Shape1->Width(), 200);  // the band is shown over the picture

  const testkit::TBoxRecord box = ClickSave();
  const std::string name = box.Text.substr(0, box.Text.find(' '));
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
