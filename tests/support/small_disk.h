// A disk of a few KiB (a tmpfs mounted on a fresh folder under /tmp) for tests that must meet a
// full or read-only file system for real. Mounting needs root. A case that runs again as nobody
// (unprivileged_case.h) mounts the disk first: the copy of the test program, which cannot mount,
// finds the disk in its environment and works on it.
#pragma once

#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/scratch_directory.h"

class TSmallDisk {
 public:
  // Mounts SizeKiB of tmpfs that every user may write in, or takes the one the copy's parent
  // mounted. Available() tells whether there is a disk, Why() why not.
  explicit TSmallDisk(unsigned SizeKiB) {
    if (const char* inherited = getenv(Variable)) {
      Path_ = inherited;
      return;
    }
    if (geteuid() != 0) {
      Why_ = "mounting a small disk needs root";
      return;
    }
    try {
      Folder_.emplace("ostrilo-disk");
    } catch (const std::runtime_error& Error) {
      Why_ = std::string("no folder to mount on: ") + Error.what();
      return;
    }
    const std::string options = "size=" + std::to_string(SizeKiB) + "k,mode=0777";
    if (mount("tmpfs", Folder_->Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
      Why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      Folder_.reset();
      return;
    }
    Path_ = Folder_->Path();
    Mounted_ = true;
    setenv(Variable, Path_.c_str(), 1);
  }
  // The folder it was mounted on goes after it.
  ~TSmallDisk() {
    if (!Mounted_) return;
    unsetenv(Variable);
    // Detached, should a failed test have left a process's working folder in it.
    umount2(Path_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Available() const { return !Path_.empty(); }
  const std::string& Why() const { return Why_; }
  const std::filesystem::path& Path() const { return Path_; }

  // Makes the disk read-only; false where it cannot (in the copy, which did not mount it).
  bool MakeReadOnly() const {
    return Mounted_ && mount(nullptr, Path_.c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

  // The free blocks: a file that nobody sees, still open or left unnamed, holds some of them.
  unsigned long long FreeBlocks() const {
    struct statvfs status {};
    return statvfs(Path_.c_str(), &status) == 0 ? status.f_bfree : 0;
  }

 private:
  static constexpr char Variable[] = "OSTRILO_TEST_SMALL_DISK";

  std::optional<TScratchFolder> Folder_;  // where this process mounted the disk
  std::filesystem::path Path_;
  std::string Why_;
  bool Mounted_ = false;
};
