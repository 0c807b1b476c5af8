// A fresh empty folder for one test (or one suite), removed with all it holds afterwards; what the
// test puts in it is the test's own. TScratchDirectory also enters it as the working directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TScratchFolder {
 public:
  // Creates /tmp/<Prefix>-XXXXXX, open to its owner alone. A case that runs again as the user
  // nobody (unprivileged_case.h) starts in / and makes a folder of its own, owned by that user.
  explicit TScratchFolder(const std::string& Prefix) {
    std::string pattern = "/tmp/" + Prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    Path_ = pattern;
  }
  // A folder that cannot be removed whole fails the test: a case left something it should not.
  ~TScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(Path_, error);
    if (error) ADD_FAILURE() << "cannot remove " << Path_ << ": " << error.message();
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return Path_; }

 private:
  std::filesystem::path Path_;
};

class TScratchDirectory : public TScratchFolder {
 public:
  // Creates the folder and makes it the working directory until this ends.
  explicit TScratchDirectory(const std::string& Prefix)
      : TScratchFolder(Prefix), Previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(Path());
  }
  ~TScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(Previous_, ignored);
  }
  TScratchDirectory(const TScratchDirectory&) = delete;
  TScratchDirectory& operator=(const TScratchDirectory&) = delete;

 private:
  std::filesystem::path Previous_;
};
