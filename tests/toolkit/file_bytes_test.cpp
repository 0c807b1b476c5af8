// Writing a file's bytes: what lands on disk, and the two file errors with their texts.
#include "toolkit/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/sysutils.h"

namespace {
class FileBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrilo-file-bytes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + Folder + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::vector<std::uint8_t> Contents(const std::string& FileName) const {
    std::ifstream in(FileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Folder;
};

TEST_F(FileBytesTest, WritesExactlyTheBytesOverAnyEarlierFile) {
  const std::string name = Folder + "/zelt-1.bmp";
  const std::vector<std::uint8_t> longer(100000, 0xAB);
  WriteFileBytes(name, longer);
  EXPECT_EQ(Contents(name), longer);
  const std::vector<std::uint8_t> shorter = {'B', 'M', 0, 255};
  WriteFileBytes(name, shorter);
  EXPECT_EQ(Contents(name), shorter);
}

TEST_F(FileBytesTest, AFileThatCannotBeCreatedIsReportedByName) {
  const std::string names[] = {Folder, Folder + "/missing/zelt-1.bmp"};
  for (const std::string& name : names) {
    try {
      WriteFileBytes(name, {1, 2, 3});
      ADD_FAILURE() << name << " was written";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + name);
    }
  }
}

TEST_F(FileBytesTest, AWriteThatFailsPartWayIsAStreamWriteError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  try {
    WriteFileBytes("/dev/full", std::vector<std::uint8_t>(4096, 1));
    ADD_FAILURE() << "the write to a full device succeeded";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}
}  // namespace
