#include "cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// Large writes keep the system calls few; the buffer is small against any picture.
constexpr std::size_t BufferSize = std::size_t{1} << 20;
constexpr mode_t NewFileMode = 0666;  // less the umask, as for any new file
constexpr const char* TemporarySuffix = ".XXXXXX";

std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return "";
  return Path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Where a symbolic link leads, or Path itself when it is no link or a dangling one.
std::string Resolved(const std::string& Path) {
  struct stat status {};
  if (lstat(Path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return Path;
  char resolved[PATH_MAX];
  if (realpath(Path.c_str(), resolved) == nullptr) return Path;
  return resolved;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}
}  // namespace

TFileError::TFileError(const std::string& Name, int Error)
    : std::runtime_error("cannot write '" + Name + "': " + std::strerror(Error)) {}

TOutputFile::TOutputFile(std::string Name) : Name_(std::move(Name)), Target_(Resolved(Name_)) {
  Buffer_.reserve(BufferSize);
  struct stat status {};
  const bool exists = stat(Target_.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    // A device or a pipe cannot be replaced, and holds nothing a failed run could spoil.
    Fd_ = ::open(Target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (Fd_ < 0) Fail(errno);
    return;
  }
  std::string pattern = FolderOf(Target_) + "." + BaseOf(Target_) + TemporarySuffix;
  Fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (Fd_ < 0) Fail(errno);
  Temporary_ = pattern;
  // mkostemp makes the file private; the picture gets the modes of the file it replaces, or
  // those of a new file.
  const mode_t mode = exists ? status.st_mode & 07777 : NewFileMode & ~CurrentUmask();
  if (fchmod(Fd_, mode) != 0) {
    // The destructor does not run for a constructor that throws.
    const int error = errno;
    Close();
    ::unlink(Temporary_.c_str());
    Fail(error);
  }
}

TOutputFile::~TOutputFile() {
  Close();
  if (!Committed_ && !Temporary_.empty()) ::unlink(Temporary_.c_str());
}

void TOutputFile::Write(const std::uint8_t* Data, std::size_t Size) {
  while (Size > 0) {
    const std::size_t taken = std::min(Size, BufferSize - Buffer_.size());
    Buffer_.insert(Buffer_.end(), Data, Data + taken);
    Data += taken;
    Size -= taken;
    if (Buffer_.size() == BufferSize) Flush();
  }
}

void TOutputFile::Flush() {
  std::size_t written = 0;
  while (written < Buffer_.size()) {
    const ssize_t n = ::write(Fd_, Buffer_.data() + written, Buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) Fail(ENOSPC);
    written += std::size_t(n);
  }
  Buffer_.clear();
}

void TOutputFile::Complete() {
  if (Fd_ < 0) return;
  Flush();
  if (!Temporary_.empty()) {
    // The data reaches the disk before the name does, so that a crash never leaves the name on
    // a partly written file.
    while (fsync(Fd_) != 0) {
      if (errno != EINTR) Fail(errno);
    }
  }
  const int fd = Fd_;
  Fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

void TOutputFile::Commit() {
  Complete();
  if (!Temporary_.empty() && std::rename(Temporary_.c_str(), Target_.c_str()) != 0) Fail(errno);
  Committed_ = true;
}

void TOutputFile::Fail(int Error) {
  throw TFileError(Name_, Error);
}

void TOutputFile::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
}
