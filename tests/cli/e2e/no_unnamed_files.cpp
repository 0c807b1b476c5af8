// Loaded into the program with LD_PRELOAD, this makes every file system look like one without
// unnamed files: an open with O_TMPFILE fails with EOPNOTSUPP, as on such a file system, and
// every other open goes to the system unchanged. The program then falls back to a named
// temporary file, which the tests can watch come and go.

// The checked wrappers of <fcntl.h> would clash with the definitions below.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {
int OpenAt(int Folder, const char* Path, int Flags, va_list Arguments) {
  // The mode is there only when the call creates a file.
  const mode_t mode = (Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE
                          ? mode_t(va_arg(Arguments, int))
                          : 0;
  if ((Flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return int(syscall(SYS_openat, Folder, Path, Flags, mode));
}
}  // namespace

extern "C" {
int open(const char* Path, int Flags, ...) {
  va_list arguments;
  va_start(arguments, Flags);
  const int fd = OpenAt(AT_FDCWD, Path, Flags, arguments);
  va_end(arguments);
  return fd;
}

int open64(const char* Path, int Flags, ...) {
  va_list arguments;
  va_start(arguments, Flags);
  const int fd = OpenAt(AT_FDCWD, Path, Flags, arguments);
  va_end(arguments);
  return fd;
}

int openat(int Folder, const char* Path, int Flags, ...) {
  va_list arguments;
  va_start(arguments, Flags);
  const int fd = OpenAt(Folder, Path, Flags, arguments);
  va_end(arguments);
  return fd;
}

int openat64(int Folder, const char* Path, int Flags, ...) {
  va_list arguments;
  va_start(arguments, Flags);
  const int fd = OpenAt(Folder, Path, Flags, arguments);
  va_end(arguments);
  return fd;
}
}
