// Saving when the file cannot be written: each fault is reported with the right text, leaves every
// file as it was (an older picture of the name too) and no temporary file, and the next save
// takes the next number and works.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_names.h"
#include "tests/support/unprivileged_case.h"
#include "toolkit/bmp.h"

namespace fs = std::filesystem;

enum class TFault {
  Directory,          // a directory of the file's name
  FullDevice,         // a link of the file's name to /dev/full, where every write fails
  DanglingLink,       // a link of the file's name into a directory that does not exist
  RemovedDirectory,   // the working directory removed while the program runs
  ReadOnlyFile,       // a read-only file of that name
  ReadOnlyDirectory,  // a working directory without write permission
  FullDisk,           // a small disk as the working directory, an older picture of the name
                      // taking so much of it that the new one cannot fit
  ReadOnlyDisk,       // a read-only disk as the working directory, with an older picture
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
    {"full_disk", TFault::FullDisk, true, true, false},
    {"full_disk_as_user", TFault::FullDisk, true, true, true},
    {"read_only_disk", TFault::ReadOnlyDisk, false, true, false},
};

// 300 KiB: the older 200 x 200 picture (120,054 bytes) fits, beside it the 400 x 400 one
// (480,054 bytes) does not.
constexpr unsigned DiskKiB = 300;
constexpr int OlderPictureSize = 200;

bool OnADisk(TFault Fault) {
  return Fault == TFault::FullDisk || Fault == TFault::ReadOnlyDisk;
}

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
    fs::create_directory(Work_);
    fs::current_path(Work_);
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    Disk_.reset();
    if (fs::exists(Work_)) fs::permissions(Work_, fs::perms::owner_all, fs::perm_options::add);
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
      case TFault::FullDisk:
      case TFault::ReadOnlyDisk: {
        fs::current_path(Disk_->Path());
        const std::vector<std::uint8_t> older =
            EncodeBmp(TBitmap(OlderPictureSize, OlderPictureSize, clAqua));
        std::ofstream(Name, std::ios::binary)
            .write(reinterpret_cast<const char*>(older.data()), std::streamsize(older.size()));
        if (Fault == TFault::ReadOnlyDisk) {
          EXPECT_TRUE(Disk_->MakeReadOnly());
        }
        break;
      }
    }
  }

  // Every file of the test, the disk's too.
  TTree Files() const {
    TTree files = Snapshot(Directory_);
    if (Disk_) {
      for (const auto& [name, contents] : Snapshot(Disk_->Path())) files["disk/" + name] = contents;
    }
    return files;
  }

  // Gives the program a place to save again.
  void Mend(TFault Fault) {
    if (Fault == TFault::RemovedDirectory) {
      // The process's working directory is gone for good; a new one stands in for it.
      fs::create_directory(Directory_ / "new");
      fs::current_path(Directory_ / "new");
    } else if (Fault == TFault::ReadOnlyDirectory) {
      fs::permissions(Work_, fs::perms::owner_all, fs::perm_options::add);
    } else if (OnADisk(Fault)) {
      fs::current_path(Work_);
    }
  }

  // Left, and removed, after the disk: the working directory is Work_ within it, or the disk.
  const TScratchDirectory Scratch_{"ostrilo-faults"};
  const fs::path Directory_ = Scratch_.Path();
  const fs::path Work_ = Directory_ / "work";

  // Mounted before the case may move to a copy of the program run as nobody, who cannot mount.
  std::optional<TSmallDisk> Disk_;
};
}  // namespace

TEST_P(SaveFaultsTest, ReportsTheFaultAndTheNextSaveWorks) {
  const TFaultCase& c = GetParam();
  if (OnADisk(c.Fault)) {
    Disk_.emplace(DiskKiB);
    if (!Disk_->Available()) GTEST_SKIP() << Disk_->Why();
  }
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
  const TTree before = Files();
  const unsigned long long freeBlocks = Disk_ ? Disk_->FreeBlocks() : 0;
  const std::vector<bool> buttons = ButtonStates();
  const std::vector<TColor> picture = testkit::BitmapOf(MainForm->Image1).Pixels;

  const auto expectFailure = [&](int Number) {
    const std::string text =
        c.WriteError ? "Stream write error." : "Cannot create file " + FileName(Number) + ".";
    EXPECT_EQ(ClickSave(), std::vector<std::string>{text});
    EXPECT_TRUE(Files() == before) << "a file changed, or a temporary file was left";
    if (Disk_) {
      EXPECT_EQ(Disk_->FreeBlocks(), freeBlocks) << "an unnamed file holds blocks";
    }
    EXPECT_EQ(ButtonStates(), buttons);
    EXPECT_TRUE(MainForm->CanSelect());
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
