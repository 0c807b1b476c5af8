#include "toolkit/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// Large writes keep the system calls few; the buffer is small against any picture.
constexpr std::size_t BufferSize = std::size_t{1} << 20;
constexpr mode_t NewFileMode = 0666;  // less the umask, as for any new file
constexpr const char* TemporarySuffix = ".XXXXXX";
// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MaxLinks = 40;
// Tries at a free hidden name; each is one in 62^6 to be taken.
constexpr int MaxHiddenNameTries = 100;

std::string FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return "";
  return Path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Where a symbolic link to an existing file leads, or Path itself when it is no link.
std::string Resolved(const std::string& Path) {
  struct stat status {};
  if (lstat(Path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return Path;
  char resolved[PATH_MAX];
  if (realpath(Path.c_str(), resolved) == nullptr) return Path;
  return resolved;
}

// Where Path's dangling symbolic links lead, one after another: the name of the file to create.
// Path itself when it is no link. 0 in Error, or ELOOP.
std::string Followed(const std::string& Path, int& Error) {
  Error = 0;
  std::string path = Path;
  for (int links = 0; links <= MaxLinks; ++links) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    // A link that changed under us is left to the calls that use it to report.
    if (length < 0 || std::size_t(length) == target.size()) return path;
    target.resize(std::size_t(length));
    path = target.front() == '/' ? target : FolderOf(path) + target;
  }
  Error = ELOOP;
  return path;
}

// Whether a file of the given status may be replaced in the open Folder, as the picture replaces
// it: by a rename over it. In a sticky folder (/tmp) that takes owning the file or the folder, or
// root, though the file may be writable by all; the rename would fail only once the picture is
// made, so it is refused before any work, in the words the rename would give.
bool MayReplaceIn(int Folder, const struct stat& File) {
  struct stat folder {};
  if (fstat(Folder, &folder) != 0) return true;  // left to the rename to say
  const uid_t user = geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || user == 0 || File.st_uid == user ||
         folder.st_uid == user;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// The name under which the system shows an open file, unnamed or not.
std::string ProcPath(int Fd) {
  return "/proc/self/fd/" + std::to_string(Fd);
}

std::string RandomSuffix() {
  static constexpr char Letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) break;  // the bytes left as they are still make a name
    if (n > 0) got += std::size_t(n);
  }
  std::string suffix = ".";
  for (const unsigned char byte : bytes) suffix += Letters[byte % (sizeof Letters - 1)];
  return suffix;
}
}  // namespace

TFileError::TFileError(const std::string& Name, int Error)
    : std::runtime_error("cannot write '" + Name + "': " + std::strerror(Error)) {}

TOutputFile::TOutputFile(std::string Name, TOutputOptions Options)
    : Name_(std::move(Name)), Options_(std::move(Options)) {
  // The destructor does not run for a constructor that throws.
  try {
    Buffer_.reserve(BufferSize);
    struct stat status {};
    const bool exists = stat(Name_.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
      // Opened by the name given: the system follows links that only it can read, such as
      // /dev/stdout's to a pipe.
      Target_ = Name_;
      OpenDirect();
      return;
    }
    if (exists) {
      Target_ = Resolved(Name_);
      // A file that the user may not write is refused, as a shell's ">" or cp refuses it: the
      // folder's leave alone would let the new file take its name.
      if (faccessat(AT_FDCWD, Target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(errno);
    } else {
      if (errno == ELOOP) Fail(errno);
      int error = 0;
      Target_ = Followed(Name_, error);
      if (error != 0) Fail(error);
    }
    Base_ = BaseOf(Target_);
    const std::string folder = FolderOf(Target_).empty() ? "." : FolderOf(Target_);
    Folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FolderReadable_ = Folder_ >= 0;
    // A folder one may write in but not list still takes the file.
    if (Folder_ < 0 && errno == EACCES)
      Folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (Folder_ < 0) Fail(errno);
    if (exists && !MayReplaceIn(Folder_, status)) Fail(EPERM);
    if (!Options_.UnnamedTemporary || !OpenUnnamed()) OpenNamed();
    if (exists) KeepOwner(status);
    // The picture gets the modes of the file it replaces; a new one those of any new file,
    // which the system gives an unnamed file but not mkostemp's private one.
    if (exists || Kind_ == TOutputKind::Named) {
      const mode_t mode = exists ? status.st_mode & 07777 : NewFileMode & ~CurrentUmask();
      if (fchmod(Fd_, mode) != 0) Fail(errno);
    }
  } catch (...) {
    Discard();
    throw;
  }
}

TOutputFile::~TOutputFile() {
  Discard();
}

void TOutputFile::KeepOwner(const struct stat& Replaced) const {
  if (Replaced.st_uid == geteuid() && Replaced.st_gid == getegid()) return;
  // The file that replaces another keeps its owner and group where the user may give them: root
  // may, an ordinary user only a group of its own. Otherwise the new file is the user's, as any
  // file the user writes; that is no reason to refuse a file the user may write.
  if (fchown(Fd_, Replaced.st_uid, Replaced.st_gid) != 0) {
    [[maybe_unused]] const int groupOnly = fchown(Fd_, uid_t(-1), Replaced.st_gid);
  }
}

void TOutputFile::OpenDirect() {
  Kind_ = TOutputKind::Direct;
  // A pipe without a reader blocks the open until one comes or a signal interrupts it. A stop
  // asked for just before is seen here first; only one in the instant between this look and the
  // wait needs a second signal.
  for (;;) {
    if (StopRequested()) throw TOutputStopped();
    Fd_ = ::open(Target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (Fd_ >= 0) return;
    if (errno != EINTR) Fail(errno);
  }
}

bool TOutputFile::OpenUnnamed() {
  Fd_ = ::openat(Folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode);
  if (Fd_ < 0) {
    // Older kernels take O_TMPFILE for a plain open of the folder (EISDIR).
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    Fail(errno);
  }
  // The file gets its name through /proc; where that is not mounted, it never could.
  if (::access(ProcPath(Fd_).c_str(), F_OK) != 0) {
    ::close(Fd_);
    Fd_ = -1;
    return false;
  }
  Kind_ = TOutputKind::Unnamed;
  return true;
}

void TOutputFile::OpenNamed() {
  std::string pattern = FolderOf(Target_) + "." + Base_ + TemporarySuffix;
  Fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (Fd_ < 0) Fail(errno);
  Temporary_ = pattern;
  Kind_ = TOutputKind::Named;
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
    if (n < 0 && RetryAfter(errno)) continue;
    if (n < 0) Fail(errno);
    if (n == 0) Fail(ENOSPC);
    written += std::size_t(n);
  }
  Buffer_.clear();
}

void TOutputFile::Complete() {
  if (Completed_) return;
  Flush();
  if (Kind_ != TOutputKind::Direct) {
    // The data reaches the disk before the name does, so that a crash never leaves the name on
    // a partly written file.
    while (fsync(Fd_) != 0) {
      if (!RetryAfter(errno)) Fail(errno);
    }
  }
  // An unnamed file stays open: it is named through its descriptor.
  if (Kind_ != TOutputKind::Unnamed) {
    const int fd = Fd_;
    Fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno);
  }
  Completed_ = true;
}

void TOutputFile::Commit() {
  Complete();
  if (Kind_ == TOutputKind::Direct) {
    Committed_ = true;
    return;
  }
  if (Kind_ == TOutputKind::Unnamed) {
    GiveUnnamedItsName();
  } else if (renameat(Folder_, BaseOf(Temporary_).c_str(), Folder_, Base_.c_str()) != 0) {
    Fail(errno);
  }
  Committed_ = true;
  SyncFolder();
}

void TOutputFile::GiveUnnamedItsName() {
  // Linking through /proc needs no privilege, unlike linkat's AT_EMPTY_PATH.
  const std::string source = ProcPath(Fd_);
  if (linkat(AT_FDCWD, source.c_str(), Folder_, Base_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  if (errno != EEXIST) Fail(errno);
  // A link cannot replace a file: the picture takes a hidden name of its own, which then
  // replaces the older file in one step. Only a kill between the two calls leaves it behind.
  std::string hidden;
  for (int tries = 1;; ++tries) {
    hidden = "." + Base_ + RandomSuffix();
    if (linkat(AT_FDCWD, source.c_str(), Folder_, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || tries == MaxHiddenNameTries) Fail(errno);
  }
  if (renameat(Folder_, hidden.c_str(), Folder_, Base_.c_str()) != 0) {
    const int error = errno;
    unlinkat(Folder_, hidden.c_str(), 0);
    Fail(error);
  }
}

void TOutputFile::SyncFolder() {
  // The new entry reaches the disk too, so that the picture keeps its name after a crash. The
  // name is given by now: a signal changes nothing, and a failure is reported as it is.
  if (!FolderReadable_) return;
  while (fsync(Folder_) != 0) {
    // Some file systems cannot synchronise a folder, and say so with EINVAL.
    if (errno == EINVAL) return;
    if (errno != EINTR) throw TFileError(Name_, errno);
  }
}

bool TOutputFile::StopRequested() const {
  return Options_.Stopped && Options_.Stopped();
}

bool TOutputFile::RetryAfter(int Error) const {
  return Error == EINTR && !StopRequested();
}

void TOutputFile::Fail(int Error) const {
  if (StopRequested()) throw TOutputStopped();
  throw TFileError(Name_, Error);
}

void TOutputFile::Discard() {
  if (Fd_ >= 0) ::close(Fd_);  // an unnamed file vanishes with its last descriptor
  Fd_ = -1;
  if (!Committed_ && !Temporary_.empty()) ::unlink(Temporary_.c_str());
  Temporary_.clear();
  if (Folder_ >= 0) ::close(Folder_);
  Folder_ = -1;
}
