// Saving when the file cannot be written: each fault is reported with the right text, damages no
// other file, and the next save takes the next number and works.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"
#include "tests/support/test_names.h"
#include "tests/support/unprivileged_case.h"

namespace fs = std::filesystem;

enum class TFault {
  Directory,          // a directory of the file's name
  FullDevice,         // a link of the file's name to /dev/full, where every write fails
  DanglingLink,       // a link of the file's name into a directory that does not exist
  RemovedDirectory,   // the working directory removed while the program runs
  ReadOnlyFile,       // a read-only file of that name
  ReadOnlyDirectory,  // a working directory without write permission
};

// A fault of the file system met by a save; a case is known by its Name.
struct TFaultCase {
  const char* Name;
  TFault Fault;
  bool WriteError;    // "Stream write error." rather than "Cannot create file …."
  bool Lasting;       // the next name fails too, until the fault is mended
  bool NeedsNonRoot;  // root may write anywhere: the fault exists only for an ordinary user
};

namespace {
const TFaultCase FaultCases[] = {
    {"directory", TFault::Directory, false, false, false},
    {"full_device", TFault::FullDevice, true, false, false},
    {"dangling_link", TFault::DanglingLink, false, false, false},
    {"removed_directory", TFault::RemovedDirectory, false, true, false},
    {"read_only_file", TFault::ReadOnlyFile, false, false, true},
    {"read_only_directory", TFault::ReadOnlyDirectory, false, true, true},
};

// Every entry under a directory: a file's bytes, a link's target, or a mark for a directory.
using TTree = std::map<std::string, std::string>;

TTree Snapshot(const fs::path& Root) {
  TTree tree;
  if (!fs::exists(Root)) return tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(Root)) {
    const std::string name = fs::relative(e.path(), Root).string();
    if (e.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      tree[name] = "directory";
    } else {
      std::ifstream file(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(file), {});
    }
  }
  return tree;
}

class SaveFaultsTest : public MainFormTest, public ::testing::WithParamInterface<TFaultCase> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrilo-faults-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Directory_ = pattern;
    Work_ = Directory_ / "work";
    fs::create_directory(Work_);
    Previous_ = fs::current_path();
    fs::current_path(Work_);
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    fs::current_path(Previous_);
    if (fs::exists(Work_)) fs::permissions(Work_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(Directory_);
  }

  // Clicks Save and returns the texts of the boxes it showed.
  static std::vector<std::string> ClickSave() {
    const testkit::TBoxWatcher boxes;
    testkit::Click(MainForm->Save);
    std::vector<std::string> texts;
    for (const testkit::TBoxRecord& b : boxes.Boxes()) {
      texts.push_back(b.Text);
      EXPECT_EQ(b.StopIcon, b.Text.find(" saved.") == std::string::npos);
    }
    return texts;
  }

  static std::string FileName(int Number) { return "zelt-" + std::to_string(Number) + ".bmp"; }

  static void ExpectSavedPicture(const fs::path& File) {
    const testkit::TPicture saved = testkit::ReadImageFile(File.string());
    EXPECT_EQ(saved.Width, PictureSize);
    EXPECT_EQ(saved.Height, PictureSize);
    EXPECT_TRUE(saved.Pixels == testkit::BitmapOf(MainForm->Image1).Pixels) << File;
  }

  void Inject(TFault Fault, const std::string& Name) {
    switch (Fault) {
      case TFault::Directory:
        fs::create_directory(Name);
        break;
      case TFault::FullDevice:
        fs::create_symlink("/dev/full", Name);
        break;
      case TFault::DanglingLink:
        fs::create_symlink(Directory_ / "missing" / "picture.bmp", Name);
        break;
      case TFault::RemovedDirectory:
        fs::remove_all(Work_);
        break;
      case TFault::ReadOnlyFile:
        std::ofstream(Name) << "a picture kept from before";
        fs::permissions(Name, fs::perms::owner_read | fs::perms::group_read);
        break;
      case TFault::ReadOnlyDirectory:
        fs::permissions(Work_, fs::perms::owner_read | fs::perms::owner_exec);
        break;
    }
  }

  // Gives the program a place to save again.
  void Mend(TFault Fault) {
    if (Fault == TFault::RemovedDirectory) {
      // The process's working directory is gone for good; a new one stands in for it.
      fs::create_directory(Directory_ / "new");
      fs::current_path(Directory_ / "new");
    } else if (Fault == TFault::ReadOnlyDirectory) {
      fs::permissions(Work_, fs::perms::owner_all, fs::perm_options::add);
    }
  }

  fs::path Directory_;
  fs::path Work_;
  fs::path Previous_;
};
}  // namespace

TEST_P(SaveFaultsTest, ReportsTheFaultAndTheNextSaveWorks) {
  const TFaultCase& c = GetParam();
  const TUnprivilegedCase unprivileged(c.NeedsNonRoot);
  if (unprivileged.RanElsewhere()) return;

  testkit::TypeText(MainForm->Edit3, "50");
  ClickReset();
  // The counter is per process, so the first save tells where this test's numbers start.
  const std::vector<std::string> first = ClickSave();
  ASSERT_EQ(first.size(), 1u);
  const int number = std::atoi(first[0].c_str() + 5);
  ASSERT_EQ(first[0], FileName(number) + " saved.");
  ExpectSavedPicture(FileName(number));
  std::ofstream("notes.txt") << "the user's own file";

  Inject(c.Fault, FileName(number + 1));
  const TTree before = Snapshot(Directory_);
  const std::vector<bool> buttons = ButtonStates();
  const std::vector<TColor> picture = testkit::BitmapOf(MainForm->Image1).Pixels;

  const auto expectFailure = [&](int Number) {
    const std::string text =
        c.WriteError ? "Stream write error." : "Cannot create file " + FileName(Number) + ".";
    EXPECT_EQ(ClickSave(), std::vector<std::string>{text});
    EXPECT_TRUE(Snapshot(Directory_) == before) << "a file other than the one saved changed";
    EXPECT_EQ(ButtonStates(), buttons);
    EXPECT_TRUE(MainForm->CanSelect);
    EXPECT_TRUE(testkit::BitmapOf(MainForm->Image1).Pixels == picture);
  };
  expectFailure(number + 1);
  if (c.Lasting) expectFailure(number + 2);  // a failed save still uses up its number

  Mend(c.Fault);
  const int next = number + (c.Lasting ? 3 : 2);
  EXPECT_EQ(ClickSave(), std::vector<std::string>{FileName(next) + " saved."});
  ExpectSavedPicture(FileName(next));
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultsTest, ::testing::ValuesIn(FaultCases), CaseName());
