/*
 * Encodes bitmaps to the uncompressed 24-bit BMP layout and decodes uncompressed 24- or 32-bit
 * ones, without touching files. BmpHeaders builds the 54 header bytes and EncodeBmpRow writes one
 * stored row; EncodeBmp sizes the whole buffer once and fills it from the picture's bottom row
 * upward, while a caller streaming a large picture uses those two directly with BmpRowSize.
 * DecodeBmp checks the signature, pixel format and sizes before it allocates anything, then reads
 * the rows in the order that the sign of the height gives.
 */
#include "toolkit/bmp.h"

#include <cstdlib>

namespace {
constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint16_t BitsPerPixel = 24;
constexpr std::int32_t PixelsPerMetre = 3780;  // 96 pixels per inch
constexpr std::uint32_t NoCompression = 0;
// Offsets of the fields that decoding reads.
constexpr std::size_t DataOffsetField = 10;
// Information header fields start at 14: width after its 4-byte size field, height 4 bytes later,
// and the bit count after the 2-byte plane count.
constexpr std::size_t WidthField = 18;
constexpr std::size_t HeightField = 22;
constexpr std::size_t BitsField = 28;
constexpr std::size_t CompressionField = 30;
// A larger picture is refused rather than allocated.
constexpr std::int64_t LargestSide = 1 << 15;

void Put16(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  Out.push_back(Value & 0xFF);
  Out.push_back((Value >> 8) & 0xFF);
}

void Put32(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  Put16(Out, Value & 0xFFFF);
  Put16(Out, Value >> 16);
}

std::uint32_t Get16(const std::uint8_t* Data) {
  return Data[0] | (std::uint32_t(Data[1]) << 8);
}

std::uint32_t Get32(const std::uint8_t* Data) {
  return Get16(Data) | (Get16(Data + 2) << 16);
}

std::uint32_t RowSize(std::uint32_t Width, std::uint32_t Bits) {
  // Width 3 at 24 bits: 9 bytes, (9 + 3) / 4 * 4 = 12, so 3 padding bytes; width 4 needs none, and
  // 32-bit rows never do.
  return (Width * Bits / 8 + 3) / 4 * 4;
}
}  // namespace

std::vector<std::uint8_t> BmpHeaders(std::uint32_t Width, std::uint32_t Height) {
  const std::uint32_t rowSize = RowSize(Width, BitsPerPixel);
  const std::uint32_t dataOffset = FileHeaderSize + InfoHeaderSize;
  const std::uint32_t fileSize = dataOffset + rowSize * Height;

  std::vector<std::uint8_t> out;
  out.reserve(dataOffset);
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, dataOffset);

  Put32(out, InfoHeaderSize);
  Put32(out, Width);
  Put32(out, Height);
  Put16(out, 1);  // planes
  Put16(out, BitsPerPixel);
  Put32(out, NoCompression);
  Put32(out, rowSize * Height);
  Put32(out, PixelsPerMetre);
  Put32(out, PixelsPerMetre);
  Put32(out, 0);  // no colour table
  Put32(out, 0);
  return out;
}

std::size_t BmpRowSize(std::uint32_t Width) {
  return RowSize(Width, BitsPerPixel);
}

void EncodeBmpRow(const TColor* Colours, std::uint32_t Width, std::uint8_t* Out) {
  for (std::uint32_t x = 0; x < Width; ++x) {
    // TColor keeps red in the low byte and blue in bits 16 to 23, so the shifts give the file's
    // blue, green, red order; Out must hold BmpRowSize(Width) bytes.
    const TColor c = Colours[x];
    *Out++ = (c >> 16) & 0xFF;  // blue
    *Out++ = (c >> 8) & 0xFF;   // green
    *Out++ = c & 0xFF;          // red
  }
  const std::size_t rowSize = BmpRowSize(Width);
  for (std::size_t pad = std::size_t(Width) * 3; pad < rowSize; ++pad) *Out++ = 0;
}

std::vector<std::uint8_t> EncodeBmp(const TBitmap& Picture) {
  const std::uint32_t width = Picture.Width(), height = Picture.Height();
  const std::size_t rowSize = BmpRowSize(width);
  std::vector<std::uint8_t> out = BmpHeaders(width, height);
  const std::size_t dataOffset = out.size();
  out.resize(dataOffset + rowSize * height);
  std::vector<TColor> row(width);
  for (std::uint32_t stored = 0; stored < height; ++stored) {
    // Stored row 0 is the picture's bottom row: for height 3, stored rows 0, 1, 2 take y = 2, 1,
    // 0.
    const int y = int(height - 1 - stored);
    for (std::uint32_t x = 0; x < width; ++x) row[x] = Picture.Pixel(int(x), y);
    EncodeBmpRow(row.data(), width, out.data() + dataOffset + rowSize * stored);
  }
  return out;
}

std::optional<TBitmap> DecodeBmp(const std::uint8_t* Data, std::size_t Size) {
  if (Data == nullptr || Size < FileHeaderSize + InfoHeaderSize) return std::nullopt;
  if (Data[0] != 'B' || Data[1] != 'M') return std::nullopt;
  const std::uint32_t bits = Get16(Data + BitsField);
  if ((bits != 24 && bits != 32) || Get32(Data + CompressionField) != NoCompression) {
    return std::nullopt;
  }
  // Read as signed 32-bit first, so a top-down file's height such as 0xFFFFFF00 becomes -256
  // rather than a huge positive number.
  const std::int64_t width = std::int32_t(Get32(Data + WidthField));
  const std::int64_t storedHeight = std::int32_t(Get32(Data + HeightField));
  // A negative height stores the rows top-down.
  const bool bottomUp = storedHeight > 0;
  const std::int64_t height = std::llabs(storedHeight);
  if (width <= 0 || height == 0 || width > LargestSide || height > LargestSide) return std::nullopt;
  const std::uint64_t offset = Get32(Data + DataOffsetField);
  const std::uint64_t rowSize = RowSize(std::uint32_t(width), bits);
  // With both sides at most 32768, Width * Bits fits in 32 bits inside RowSize and this sum is
  // done in 64 bits, so no header values can wrap the check and let a row be read past Size.
  if (offset + rowSize * std::uint64_t(height) > Size) return std::nullopt;

  TBitmap picture(int(width), int(height), clBlack);
  // For 32-bit pixels the stride of 4 skips each pixel's fourth byte.
  const std::size_t bytesPerPixel = bits / 8;
  for (std::int64_t row = 0; row < height; ++row) {
    const std::uint8_t* in = Data + offset + rowSize * std::uint64_t(row);
    const int y = int(bottomUp ? height - 1 - row : row);
    for (int x = 0; x < int(width); ++x, in += bytesPerPixel)
      picture.SetPixel(x, y, RGB(in[2], in[1], in[0]));
  }
  return picture;
}
