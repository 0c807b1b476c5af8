#include "toolkit/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "toolkit/sysutils.h"

namespace {
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Fd) : Fd_(Fd) {}
  ~TFileDescriptor() { ::close(Fd_); }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Fd() const { return Fd_; }

 private:
  int Fd_;
};
}  // namespace

void WriteFileBytes(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError("Cannot create file " + FileName);
  const TFileDescriptor file(fd);
  std::size_t written = 0;
  while (written < Bytes.size()) {
    const ssize_t n = ::write(file.Fd(), Bytes.data() + written, Bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError();
    written += std::size_t(n);
  }
}
