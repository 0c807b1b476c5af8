// A fresh empty directory for one test, entered as the working directory while it lives and
// removed with all it holds afterwards; what the test puts in it is the test's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TScratchDirectory {
 public:
  // Creates /tmp/<Prefix>-XXXXXX and makes it the working directory.
  explicit TScratchDirectory(const std::string& Prefix) {
    std::string pattern = "/tmp/" + Prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    Path_ = pattern;
    Previous_ = std::filesystem::current_path();
    std::filesystem::current_path(Path_);
  }
  ~TScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(Previous_, ignored);
    std::filesystem::remove_all(Path_, ignored);
  }
  TScratchDirectory(const TScratchDirectory&) = delete;
  TScratchDirectory& operator=(const TScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return Path_; }

 private:
  std::filesystem::path Path_;
  std::filesystem::path Previous_;
};
