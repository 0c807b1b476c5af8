// Writing a file's bytes: what lands on disk (an earlier file replaced whole, keeping its modes),
// and the two file errors with their texts. The faults a save meets, a full disk among them, are
// tested through the window in tests/ui/save_faults_test.cpp.
#include "toolkit/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "toolkit/sysutils.h"

namespace {
// Each test gets its own scratch folder; Folder is set from Scratch, which works because members
// are initialised in the order they are declared.
class FileBytesTest : public ::testing::Test {
 protected:
  // Reads the whole file in binary mode; if the file cannot be opened, the stream fails and the
  // result is empty.
  std::vector<std::uint8_t> Contents(const std::string& FileName) const {
    std::ifstream in(FileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  const TScratchFolder Scratch{"ostrilo-file-bytes"};
  const std::string Folder = Scratch.Path().string();
};

// The first write is 100000 bytes and the second only 4. Reading back exactly the 4 proves the
// earlier file was replaced whole, not overwritten in place. The folder must end with the one
// name, so no extra file is left beside it.
TEST_F(FileBytesTest, WritesExactlyTheBytesOverAnyEarlierFileKeepingItsModes) {
  const std::string name = Folder + "/zelt-1.bmp";
  const std::vector<std::uint8_t> longer(100000, 0xAB);
  WriteFileBytes(name, longer);
  EXPECT_EQ(Contents(name), longer);
  ASSERT_EQ(chmod(name.c_str(), 0604), 0);
  const std::vector<std::uint8_t> shorter = {'B', 'M', 0, 255};
  WriteFileBytes(name, shorter);
  EXPECT_EQ(Contents(name), shorter);
  struct stat status {};
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"zelt-1.bmp"});
}

TEST_F(FileBytesTest, AFileThatCannotBeCreatedIsReportedByName) {
  // Neither a folder nor a path under a missing subfolder can be opened as a file.
  const std::string names[] = {Folder, Folder + "/missing/zelt-1.bmp"};
  for (const std::string& name : names) {
    try {
      WriteFileBytes(name, {1, 2, 3});
      // A write that succeeds is recorded as a failure, but the loop still tries the other name.
      ADD_FAILURE() << name << " was written";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + name);
    }
  }
}

TEST_F(FileBytesTest, AWriteThatFailsPartWayIsAStreamWriteError) {
  // /dev/full opens but fails every write, so a 4096-byte write there must throw EWriteError.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  try {
    WriteFileBytes("/dev/full", std::vector<std::uint8_t>(4096, 1));
    ADD_FAILURE() << "the write to a full device succeeded";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}
}  // namespace
