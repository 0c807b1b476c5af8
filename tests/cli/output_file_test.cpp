// Picture files written whole or not at all: the name shows nothing until the commit, an
// unfinished or failed file leaves no trace and no change, links are followed, and devices are
// written straight to; each test works in a fresh folder of its own.
#include "cli/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> Picture = {'p', 'i', 'c', 't', 'u', 'r', 'e'};

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrilo-output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(Folder_); }

  std::string PathOf(const std::string& Name) const { return (Folder_ / Name).string(); }

  // The names in the folder, links and hidden files included.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder_))
      names.insert(entry.path().filename().string());
    return names;
  }

  static std::string Contents(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  static void Put(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
  }

  fs::path Folder_;
};

TEST_F(OutputFileTest, NameAppearsOnlyAtTheCommit) {
  const std::string name = PathOf("picture.png");
  TOutputFile file(name);
  const std::string temporary = fs::path(file.TemporaryName()).filename().string();
  EXPECT_EQ(temporary.rfind(".picture.png.", 0), 0u) << temporary;
  EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), Folder_);
  file.Write(Picture.data(), Picture.size());
  file.Complete();
  EXPECT_EQ(Names(), std::set<std::string>{temporary});
  file.Commit();
  EXPECT_EQ(Names(), std::set<std::string>{"picture.png"});
  EXPECT_EQ(Contents(name), "picture");
}

TEST_F(OutputFileTest, ReplacesAnExistingFileKeepingItsModes) {
  const std::string name = PathOf("picture.bmp");
  Put(name, "an older picture, longer than the new one");
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  {
    TOutputFile file(name);
    file.Write(Picture.data(), Picture.size());
    file.Commit();
  }
  EXPECT_EQ(Contents(name), "picture");
  struct stat status {};
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"picture.bmp"});
}

TEST_F(OutputFileTest, NewFileHasTheModesOfAnyNewFile) {
  const mode_t mask = umask(022);
  const std::string name = PathOf("new.png");
  {
    TOutputFile file(name);
    file.Commit();
  }
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// A run that ends without the commit, however far it got, leaves the folder as it was.
TEST_F(OutputFileTest, UnfinishedFileLeavesNoTraceAndNoChange) {
  const std::string name = PathOf("kept.png");
  Put(name, "the picture from before");
  for (const bool completed : {false, true}) {
    {
      TOutputFile file(name);
      file.Write(Picture.data(), Picture.size());
      if (completed) file.Complete();
    }
    EXPECT_EQ(Names(), std::set<std::string>{"kept.png"}) << completed;
    EXPECT_EQ(Contents(name), "the picture from before") << completed;
  }
}

TEST_F(OutputFileTest, MissingFolderIsReportedAtOnce) {
  const std::string name = PathOf("missing/picture.png");
  try {
    TOutputFile file(name);
    FAIL() << "no error";
  } catch (const TFileError& Error) {
    EXPECT_EQ(std::string(Error.what()), "cannot write '" + name + "': No such file or directory");
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFileTest, FolderInThePlaceOfTheFileIsReported) {
  const std::string name = PathOf("folder.png");
  fs::create_directory(name);
  try {
    TOutputFile file(name);
    FAIL() << "no error";
  } catch (const TFileError& Error) {
    EXPECT_EQ(std::string(Error.what()), "cannot write '" + name + "': Is a directory");
  }
  EXPECT_EQ(Names(), std::set<std::string>{"folder.png"});
}

// The link stays and the file it names gets the picture, its temporary file beside it.
TEST_F(OutputFileTest, LinkIsFollowed) {
  fs::create_directory(Folder_ / "real");
  const std::string target = PathOf("real/picture.png");
  Put(target, "old");
  const std::string link = PathOf("link.png");
  fs::create_symlink(target, link);
  {
    TOutputFile file(link);
    EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), Folder_ / "real");
    file.Write(Picture.data(), Picture.size());
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(target), "picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.png", "real"}));
}

// A device is written straight to: /dev/full refuses every byte, and the error names the file
// as the user gave it. Nothing is created, and the link is left as it was.
TEST_F(OutputFileTest, FullDeviceReportsTheSystemsReason) {
  const std::string link = PathOf("full.png");
  fs::create_symlink("/dev/full", link);
  try {
    TOutputFile file(link);
    EXPECT_TRUE(file.TemporaryName().empty());
    file.Write(Picture.data(), Picture.size());
    file.Commit();
    FAIL() << "no error";
  } catch (const TFileError& Error) {
    EXPECT_EQ(std::string(Error.what()), "cannot write '" + link + "': No space left on device");
  }
  EXPECT_EQ(Names(), std::set<std::string>{"full.png"});
  EXPECT_EQ(fs::read_symlink(link), "/dev/full");
}

// Writes larger than the buffer reach the file whole and in order.
TEST_F(OutputFileTest, LargeWritesArriveInOrder) {
  const std::string name = PathOf("large.bmp");
  std::vector<std::uint8_t> bytes(3'000'007);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 31 + i / 251);
  {
    TOutputFile file(name);
    file.Write(bytes.data(), 5);
    file.Write(bytes.data() + 5, bytes.size() - 5);
    file.Commit();
  }
  const std::string written = Contents(name);
  ASSERT_EQ(written.size(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.begin(),
                         [](std::uint8_t a, char b) { return a == std::uint8_t(b); }));
}

}  // namespace
