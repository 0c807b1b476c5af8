/*
 * Builds the complete BMP image of a Qt picture in memory and writes it to a file with POSIX
 * calls. BmpImage lays out the 54 header bytes and then the rows from bottom to top, each padded
 * to a multiple of 4 bytes, taking blue, green and red from QImage::pixel. WriteBmpFile opens the
 * file with truncation and wraps the descriptor in a TFileDescriptor, which closes it on every
 * exit, including the throws raised while writing.
 */
#include "toolkit/bmp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "toolkit/sysutils.h"

namespace {
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint16_t BitsPerPixel = 24;
constexpr std::int32_t PixelsPerMetre = 3780;  // 96 pixels per inch

void Put16(std::vector<unsigned char>& Out, std::uint32_t Value) {
  Out.push_back(Value & 0xFF);
  Out.push_back((Value >> 8) & 0xFF);
}

void Put32(std::vector<unsigned char>& Out, std::uint32_t Value) {
  Put16(Out, Value & 0xFFFF);
  Put16(Out, Value >> 16);
}

// The whole file image: headers, then rows bottom-up, each padded to a multiple of 4 bytes.
std::vector<unsigned char> BmpImage(const QImage& Picture) {
  const std::uint32_t width = Picture.width(), height = Picture.height();
  // Width 5: 15 bytes rounded up to 16, so each row ends in one zero byte.
  const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4;
  const std::uint32_t dataOffset = FileHeaderSize + InfoHeaderSize;
  const std::uint32_t fileSize = dataOffset + rowSize * height;

  std::vector<unsigned char> out;
  out.reserve(fileSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, dataOffset);

  Put32(out, InfoHeaderSize);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);  // planes
  Put16(out, BitsPerPixel);
  Put32(out, 0);  // no compression
  Put32(out, rowSize * height);
  Put32(out, PixelsPerMetre);
  Put32(out, PixelsPerMetre);
  Put32(out, 0);  // no colour table
  Put32(out, 0);

  for (int y = int(height) - 1; y >= 0; --y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const QRgb c = Picture.pixel(int(x), y);
      out.push_back(qBlue(c));
      out.push_back(qGreen(c));
      out.push_back(qRed(c));
    }
    for (std::uint32_t pad = width * 3; pad < rowSize; ++pad) out.push_back(0);
  }
  return out;
}

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int Fd) : Fd_(Fd) {}
  ~TFileDescriptor() { ::close(Fd_); }
  int Fd() const { return Fd_; }

 private:
  int Fd_;
};
}  // namespace

void WriteBmpFile(const QImage& Picture, const std::string& FileName) {
  const std::vector<unsigned char> image = BmpImage(Picture);
  // O_CLOEXEC keeps the descriptor out of programs this process starts; mode 0666 is further
  // reduced by the process umask.
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError("Cannot create file " + FileName);
  const TFileDescriptor file(fd);
  std::size_t written = 0;
  while (written < image.size()) {
    // A write may take fewer bytes than offered, so the loop resends the rest from the new
    // position.
    const ssize_t n = ::write(file.Fd(), image.data() + written, image.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, so the loop cannot spin without progress.
    if (n <= 0) throw EWriteError();
    written += std::size_t(n);
  }
}
