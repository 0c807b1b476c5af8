#include "cli/png_encoder.h"

#include <zlib.h>

#include <stdexcept>

namespace {
constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BitDepth = 8;
constexpr std::uint8_t TrueColour = 2;  // RGB, no palette, no alpha
constexpr std::uint8_t NoInterlace = 0;
constexpr std::uint8_t NoFilter = 0;
constexpr std::size_t BytesPerPixel = 3;
// The compressed bytes of one IDAT chunk; readers accept any split of the stream.
constexpr std::size_t ChunkCapacity = std::size_t{1} << 16;

void Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back((Value >> shift) & 0xFF);
}
}  // namespace

struct TPngEncoder::TDeflater {
  z_stream Stream{};
};

TPngEncoder::TPngEncoder(std::uint32_t Width, std::uint32_t Height, TByteSink& Sink)
    : Width_(Width),
      Height_(Height),
      Sink_(Sink),
      Deflater_(std::make_unique<TDeflater>()),
      Row_(1 + std::size_t(Width) * BytesPerPixel),
      Chunk_(ChunkCapacity) {
  if (deflateInit(&Deflater_->Stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::bad_alloc();
  }
  Sink_.Write(Signature, sizeof Signature);
  std::vector<std::uint8_t> header;
  Put32(header, Width);
  Put32(header, Height);
  header.push_back(BitDepth);
  header.push_back(TrueColour);
  header.push_back(0);  // deflate, the only compression method
  header.push_back(0);  // the only filter method
  header.push_back(NoInterlace);
  WriteChunk("IHDR", header.data(), header.size());
}

TPngEncoder::~TPngEncoder() {
  deflateEnd(&Deflater_->Stream);
}

void TPngEncoder::AddRow(const std::uint8_t* Rgb) {
  if (Rows_ == Height_) throw std::logic_error("PNG: more rows than the picture has");
  Row_[0] = NoFilter;
  std::copy(Rgb, Rgb + std::size_t(Width_) * BytesPerPixel, Row_.begin() + 1);
  Deflate(Row_.data(), Row_.size(), false);
  ++Rows_;
}

void TPngEncoder::Finish() {
  if (Rows_ != Height_) throw std::logic_error("PNG: fewer rows than the picture has");
  Deflate(nullptr, 0, true);
  WriteChunk("IEND", nullptr, 0);
}

void TPngEncoder::Deflate(const std::uint8_t* Data, std::size_t Size, bool Final) {
  z_stream& stream = Deflater_->Stream;
  // zlib reads but never writes its input; the cast only suits its C interface.
  stream.next_in = const_cast<Bytef*>(Data);
  stream.avail_in = static_cast<uInt>(Size);
  for (;;) {
    stream.next_out = Chunk_.data() + ChunkUsed_;
    stream.avail_out = static_cast<uInt>(Chunk_.size() - ChunkUsed_);
    const int result = deflate(&stream, Final ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) throw std::logic_error("PNG: zlib's stream is broken");
    ChunkUsed_ = Chunk_.size() - stream.avail_out;
    const bool ended = result == Z_STREAM_END;
    if (ChunkUsed_ == Chunk_.size() || (ended && ChunkUsed_ > 0)) {
      WriteChunk("IDAT", Chunk_.data(), ChunkUsed_);
      ChunkUsed_ = 0;
    }
    // Without Final, zlib may keep input back only while it has no room left for output.
    if (Final ? ended : (stream.avail_in == 0 && stream.avail_out != 0)) return;
  }
}

void TPngEncoder::WriteChunk(const char* Type, const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::uint8_t> head;
  Put32(head, static_cast<std::uint32_t>(Size));
  head.insert(head.end(), Type, Type + 4);
  // The CRC covers the type and the data, not the length.
  uLong crc = crc32(0, head.data() + 4, 4);
  if (Size > 0) crc = crc32(crc, Data, static_cast<uInt>(Size));
  std::vector<std::uint8_t> tail;
  Put32(tail, static_cast<std::uint32_t>(crc));
  Sink_.Write(head.data(), head.size());
  if (Size > 0) Sink_.Write(Data, Size);
  Sink_.Write(tail.data(), tail.size());
}
