// Picture files written whole or not at all, through an unnamed temporary file and through a
// named one as on file systems without unnamed files: the name shows nothing until the commit,
// an unfinished or failed file leaves no trace and no change, links are followed even when
// dangling, devices are written straight to, a file that the user may not write is refused, and
// a failure after a stop is a stop; each test works in a fresh folder of its own.
#include "toolkit/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/unprivileged_case.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::uint8_t> Picture = {'p', 'i', 'c', 't', 'u', 'r', 'e'};

class OutputFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& Name) const { return (Folder_ / Name).string(); }

  // The names in the folder, links and hidden files included.
  std::set<std::string> Names(const fs::path& Folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  std::set<std::string> Names() const { return Names(Folder_); }

  static std::string Contents(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  static void Put(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
  }

  const TScratchFolder Scratch_{"ostrilo-output"};
  const fs::path Folder_ = Scratch_.Path();
};

// Each case twice: with an unnamed temporary file, and with a named one.
class OutputKindTest : public OutputFileTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    OutputFileTest::SetUp();
    if (Unnamed() && !FolderTakesUnnamedFiles()) GTEST_SKIP() << "no unnamed files in /tmp";
  }

  bool Unnamed() const { return GetParam(); }
  TOutputOptions Options() const { return {{}, Unnamed()}; }

  bool FolderTakesUnnamedFiles() const {
    const int fd = open(Folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  // Writes the picture over Name and gives it its name; then what the file's status says.
  struct stat ReplaceWithPicture(const std::string& Name) const {
    {
      TOutputFile file(Name, Options());
      file.Write(Picture.data(), Picture.size());
      file.Commit();
    }
    struct stat status {};
    EXPECT_EQ(stat(Name.c_str(), &status), 0);
    return status;
  }
};

TEST_P(OutputKindTest, NameAppearsOnlyAtTheCommit) {
  const std::string name = PathOf("picture.png");
  TOutputFile file(name, Options());
  std::set<std::string> before;  // what the folder shows until the commit
  if (Unnamed()) {
    EXPECT_EQ(file.Kind(), TOutputKind::Unnamed);
    EXPECT_EQ(file.TemporaryName(), "");
  } else {
    EXPECT_EQ(file.Kind(), TOutputKind::Named);
    const std::string temporary = fs::path(file.TemporaryName()).filename().string();
    EXPECT_EQ(temporary.rfind(".picture.png.", 0), 0u) << temporary;
    EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), Folder_);
    before.insert(temporary);
  }
  file.Write(Picture.data(), Picture.size());
  file.Complete();
  EXPECT_EQ(Names(), before);
  file.Commit();
  EXPECT_EQ(Names(), std::set<std::string>{"picture.png"});
  EXPECT_EQ(Contents(name), "picture");
}

TEST_P(OutputKindTest, ReplacesAnExistingFileKeepingItsModes) {
  const std::string name = PathOf("picture.bmp");
  Put(name, "an older picture, longer than the new one");
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  const struct stat status = ReplaceWithPicture(name);
  EXPECT_EQ(Contents(name), "picture");
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"picture.bmp"});
}

TEST_P(OutputKindTest, NewFileHasTheModesOfAnyNewFile) {
  const mode_t mask = umask(022);
  const std::string name = PathOf("new.png");
  {
    TOutputFile file(name, Options());
    file.Commit();
  }
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// A run that ends without the commit, however far it got, leaves the folder as it was.
TEST_P(OutputKindTest, UnfinishedFileLeavesNoTraceAndNoChange) {
  const std::string name = PathOf("kept.png");
  Put(name, "the picture from before");
  for (const bool completed : {false, true}) {
    {
      TOutputFile file(name, Options());
      file.Write(Picture.data(), Picture.size());
      if (completed) file.Complete();
    }
    EXPECT_EQ(Names(), std::set<std::string>{"kept.png"}) << completed;
    EXPECT_EQ(Contents(name), "the picture from before") << completed;
  }
}

// The folder's leave would let a new file take the name; the file's own says no, as to ">" or cp.
// Run as an ordinary user: root may write any file.
TEST_F(OutputFileTest, FileTheUserMayNotWriteIsRefusedAndKept) {
  const TUnprivilegedCase unprivileged(true);
  if (unprivileged.RanElsewhere()) return;
  const std::string name = PathOf("kept.png");
  Put(name, "a picture that is not to change");
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  try {
    TOutputFile file(name);
    FAIL() << "no error";
  } catch (const TFileError& Error) {
    EXPECT_EQ(std::string(Error.what()), "cannot write '" + name + "': Permission denied");
  }
  EXPECT_EQ(Contents(name), "a picture that is not to change");
  EXPECT_EQ(Names(), std::set<std::string>{"kept.png"});
}

// Root may write any file, and replaces it as it would write into it: the file keeps its modes,
// its owner and its group.
TEST_P(OutputKindTest, RootReplacesAnotherUsersReadOnlyFileKeepingItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may write another user's read-only file";
  const std::string name = PathOf("theirs.bmp");
  Put(name, "their older picture");
  ASSERT_EQ(chown(name.c_str(), TUnprivilegedCase::Nobody, TUnprivilegedCase::Nobody), 0);
  ASSERT_EQ(chmod(name.c_str(), 0444), 0);
  const struct stat status = ReplaceWithPicture(name);
  EXPECT_EQ(Contents(name), "picture");
  EXPECT_EQ(status.st_uid, TUnprivilegedCase::Nobody);
  EXPECT_EQ(status.st_gid, TUnprivilegedCase::Nobody);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_EQ(Names(), std::set<std::string>{"theirs.bmp"});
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
TEST_P(OutputKindTest, LinkIsFollowed) {
  fs::create_directory(Folder_ / "real");
  const std::string target = PathOf("real/picture.png");
  Put(target, "old");
  const std::string link = PathOf("link.png");
  fs::create_symlink(target, link);
  {
    TOutputFile file(link, Options());
    if (!Unnamed()) {
      EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), Folder_ / "real");
    }
    file.Write(Picture.data(), Picture.size());
    file.Commit();
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(target), "picture");
  EXPECT_EQ(Names(), (std::set<std::string>{"link.png", "real"}));
  EXPECT_EQ(Names(Folder_ / "real"), std::set<std::string>{"picture.png"});
}

struct TDanglingCase {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Links;  // each link's path and text
  const char* Given;                                       // the name the picture is given
};

// The file that a dangling link names is created, "real/new.png" in every case; a relative link
// is read from its own folder, never from the working one.
const TDanglingCase DanglingCases[] = {
    {"absolute", {{"p.png", "@real/new.png"}}, "p.png"},
    {"relative_to_its_folder", {{"links/p.png", "../real/new.png"}}, "links/p.png"},
    {"chain", {{"links/p.png", "../q.png"}, {"q.png", "real/new.png"}}, "links/p.png"},
};

TEST_P(OutputKindTest, DanglingLinkIsFollowed) {
  for (const TDanglingCase& c : DanglingCases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Folder_);
    fs::create_directories(Folder_ / "real");
    fs::create_directories(Folder_ / "links");
    for (const auto& [path, text] : c.Links) {
      // "@" stands for the folder, for a link with an absolute path.
      const std::string target = text[0] == '@' ? PathOf(text + 1) : text;
      fs::create_symlink(target, Folder_ / path);
    }
    {
      TOutputFile file(PathOf(c.Given), Options());
      file.Write(Picture.data(), Picture.size());
      file.Commit();
    }
    EXPECT_EQ(Contents(PathOf("real/new.png")), "picture");
    EXPECT_EQ(Names(Folder_ / "real"), std::set<std::string>{"new.png"});
    for (const auto& [path, text] : c.Links) EXPECT_TRUE(fs::is_symlink(Folder_ / path)) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputKindTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return std::string(Info.param ? "unnamed" : "named");
                         });

// Links that lead round in a circle are reported as the system reports them.
TEST_F(OutputFileTest, LinkCircleIsReported) {
  fs::create_symlink("b.png", Folder_ / "a.png");
  fs::create_symlink("a.png", Folder_ / "b.png");
  const std::string name = PathOf("a.png");
  try {
    TOutputFile file(name);
    FAIL() << "no error";
  } catch (const TFileError& Error) {
    EXPECT_EQ(std::string(Error.what()),
              "cannot write '" + name + "': Too many levels of symbolic links");
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"a.png", "b.png"}));
}

// Once a signal has asked the work to stop, a call that fails (a pipe whose reader left, a file
// past the size limit: failures the signal itself may have caused) ends the file as a stop.
TEST_F(OutputFileTest, FailureAfterAStopIsAStop) {
  const std::string link = PathOf("full.png");
  fs::create_symlink("/dev/full", link);
  for (const bool stopped : {false, true}) {
    bool stop = false;
    TOutputFile file(link, {[&stop] { return stop; }});
    file.Write(Picture.data(), Picture.size());
    stop = stopped;
    if (stopped) {
      EXPECT_THROW(file.Commit(), TOutputStopped);
    } else {
      EXPECT_THROW(file.Commit(), TFileError);
    }
  }
}

// A stop asked for before a pipe is opened is not held up by the pipe's wait for a reader.
TEST_F(OutputFileTest, StopBeforeAPipeIsOpenedEndsAtOnce) {
  const std::string name = PathOf("pipe.png");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  EXPECT_THROW(TOutputFile(name, {[] { return true; }}), TOutputStopped);
  EXPECT_EQ(Names(), std::set<std::string>{"pipe.png"});
}

// A device is written straight to: /dev/full refuses every byte, and the error names the file
// as the user gave it. Nothing is created, and the link is left as it was.
TEST_F(OutputFileTest, FullDeviceReportsTheSystemsReason) {
  const std::string link = PathOf("full.png");
  fs::create_symlink("/dev/full", link);
  try {
    TOutputFile file(link);
    EXPECT_EQ(file.Kind(), TOutputKind::Direct);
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
