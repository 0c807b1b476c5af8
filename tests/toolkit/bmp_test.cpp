// BMP encoding and decoding as pure functions: header fields, row order and padding, the bytes of
// each pixel, and the file images that decoding refuses.
#include "toolkit/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/test_names.h"

namespace {
// Little-endian. The top byte is widened to uint32 before its shift, because a byte promoted to
// int and shifted by 24 overflows int when its high bit is set. Bytes 36 00 00 00 read as 54.
std::uint32_t Read32(const std::vector<std::uint8_t>& Bytes, std::size_t At) {
  return Bytes[At] | (Bytes[At + 1] << 8) | (Bytes[At + 2] << 16) |
         (std::uint32_t(Bytes[At + 3]) << 24);
}

std::uint16_t Read16(const std::vector<std::uint8_t>& Bytes, std::size_t At) {
  return std::uint16_t(Bytes[At] | (Bytes[At + 1] << 8));
}

// A picture whose every pixel differs from its neighbours, so that a swapped row, column or
// channel shows.
TBitmap Numbered(int Width, int Height) {
  // The colour is derived from the position, so pixel (2, 1) gets RGB(15, 13, 6).
  TBitmap picture(Width, Height, clBlack);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) picture.SetPixel(x, y, RGB(x * 7 + 1, y * 11 + 2, x + y + 3));
  }
  return picture;
}

struct TSizeCase {
  const char* Name;
  int Width, Height;
  // Width 5 needs 15 bytes, padded to 16; width 4 needs exactly 12 and takes no padding.
  std::uint32_t RowBytes;  // three bytes a pixel, padded to a multiple of four
};

const TSizeCase SizeCases[] = {
    {"one_pixel", 1, 1, 4},   {"two_wide", 2, 3, 8},
    {"three_wide", 3, 2, 12}, {"four_wide_no_padding", 4, 1, 12},
    {"five_wide", 5, 2, 16},  {"picture", 400, 400, 1200},
};

class BmpSizeTest : public ::testing::TestWithParam<TSizeCase> {};

// Offset 54 is the 14-byte file header plus the 40-byte info header. Offsets 38 and 42 are the
// horizontal and vertical resolution, and 46 and 50 the palette counts, which are zero for 24-bit
// pixels.
TEST_P(BmpSizeTest, HeadersDescribeTheRowsThatFollow) {
  const TSizeCase& c = GetParam();
  const std::vector<std::uint8_t> file = EncodeBmp(Numbered(c.Width, c.Height));
  const std::uint32_t dataSize = c.RowBytes * std::uint32_t(c.Height);
  ASSERT_EQ(file.size(), 54u + dataSize);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Read32(file, 2), file.size());
  EXPECT_EQ(Read32(file, 6), 0u);  // reserved
  EXPECT_EQ(Read32(file, 10), 54u);
  EXPECT_EQ(Read32(file, 14), 40u);
  EXPECT_EQ(Read32(file, 18), std::uint32_t(c.Width));
  EXPECT_EQ(Read32(file, 22), std::uint32_t(c.Height));  // positive: bottom row first
  EXPECT_EQ(Read16(file, 26), 1);
  EXPECT_EQ(Read16(file, 28), 24);
  EXPECT_EQ(Read32(file, 30), 0u);  // no compression
  EXPECT_EQ(Read32(file, 34), dataSize);
  EXPECT_EQ(Read32(file, 38), 3780u);
  EXPECT_EQ(Read32(file, 42), 3780u);
  EXPECT_EQ(Read32(file, 46), 0u);
  EXPECT_EQ(Read32(file, 50), 0u);
  // Each row's padding is zero.
  for (int row = 0; row < c.Height; ++row) {
    // The padding runs from byte 3 * Width to RowBytes; for width 5 only byte 15 of each row is
    // checked.
    for (std::uint32_t at = 3 * std::uint32_t(c.Width); at < c.RowBytes; ++at) {
      EXPECT_EQ(file[54 + row * c.RowBytes + at], 0) << "row " << row << " byte " << at;
    }
  }
}

TEST_P(BmpSizeTest, DecodingGivesBackEveryPixel) {
  const TSizeCase& c = GetParam();
  const TBitmap picture = Numbered(c.Width, c.Height);
  const std::vector<std::uint8_t> file = EncodeBmp(picture);
  const std::optional<TBitmap> decoded = DecodeBmp(file.data(), file.size());
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->Width(), c.Width);
  ASSERT_EQ(decoded->Height(), c.Height);
  for (int y = 0; y < c.Height; ++y) {
    for (int x = 0; x < c.Width; ++x) ASSERT_EQ(decoded->Pixel(x, y), picture.Pixel(x, y));
  }
}

// The file written row by row, bottom row first, is the file EncodeBmp makes; each row is
// written into a buffer filled beforehand, so that a byte the row leaves unwritten shows.
TEST_P(BmpSizeTest, RowByRowGivesTheSameFile) {
  const TSizeCase& c = GetParam();
  const TBitmap picture = Numbered(c.Width, c.Height);
  EXPECT_EQ(BmpRowSize(c.Width), c.RowBytes);
  std::vector<std::uint8_t> file = BmpHeaders(c.Width, c.Height);
  std::vector<TColor> colours(c.Width);
  // Rows are appended from y = Height - 1 down to 0, the bottom-up order that a positive height in
  // the header declares.
  for (int y = c.Height - 1; y >= 0; --y) {
    for (int x = 0; x < c.Width; ++x) colours[x] = picture.Pixel(x, y);
    std::vector<std::uint8_t> stored(c.RowBytes, 0xAA);
    EncodeBmpRow(colours.data(), c.Width, stored.data());
    file.insert(file.end(), stored.begin(), stored.end());
  }
  EXPECT_EQ(file, EncodeBmp(picture));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpSizeTest, ::testing::ValuesIn(SizeCases), CaseName());

TEST(BmpEncode, BottomRowFirstBlueGreenRed) {
  TBitmap picture(2, 2, clBlack);
  picture.SetPixel(0, 0, RGB(0x10, 0x20, 0x30));  // top left
  picture.SetPixel(1, 0, RGB(0x40, 0x50, 0x60));
  picture.SetPixel(0, 1, RGB(0x70, 0x80, 0x90));  // bottom left
  picture.SetPixel(1, 1, RGB(0xA0, 0xB0, 0xC0));
  const std::vector<std::uint8_t> file = EncodeBmp(picture);
  const std::vector<std::uint8_t> rows(file.begin() + 54, file.end());
  // The first stored row is the bottom one (y = 1), each pixel written blue, green, red. Two
  // pixels take 6 bytes, padded with two zeros to 8.
  const std::vector<std::uint8_t> expected = {0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0, 0, 0,
                                              0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0, 0};
  EXPECT_EQ(rows, expected);
}

TEST(BmpDecode, TopDownAnd32BitImages) {
  // Two pixels wide, two high, stored top row first (negative height), four bytes a pixel.
  std::vector<std::uint8_t> file = EncodeBmp(TBitmap(2, 2, clBlack));
  // Keeps only the 54 header bytes; the rows are replaced below.
  file.resize(54);
  const std::int32_t minusTwo = -2;
  // -2 is written in two's complement, little-endian: FE FF FF FF.
  for (int i = 0; i < 4; ++i) file[22 + i] = std::uint8_t(std::uint32_t(minusTwo) >> (8 * i));
  file[28] = 32;
  // Stored top row first, so bytes 1, 2, 3 are pixel (0, 0) as blue, green and red, which is
  // RGB(3, 2, 1); the fourth byte of each pixel is zero.
  const std::uint8_t pixels[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  file.insert(file.end(), std::begin(pixels), std::end(pixels));
  const std::optional<TBitmap> decoded = DecodeBmp(file.data(), file.size());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Pixel(0, 0), RGB(3, 2, 1));
  EXPECT_EQ(decoded->Pixel(1, 0), RGB(6, 5, 4));
  EXPECT_EQ(decoded->Pixel(0, 1), RGB(9, 8, 7));
  EXPECT_EQ(decoded->Pixel(1, 1), RGB(12, 11, 10));
}

using TBytes = std::vector<std::uint8_t>;

void Put32(TBytes& File, std::size_t At, std::uint32_t Value) {
  for (int i = 0; i < 4; ++i) File[At + i] = std::uint8_t(Value >> (8 * i));
}

struct TDamage {
  const char* Name;
  void (*Apply)(TBytes& File);
};

// Each damage applies to a 3 by 3 file, whose 9-byte rows pad to 12, giving 36 data bytes and 90
// bytes in all; cut_in_last_row removes the last padding byte.
const TDamage Damages[] = {
    {"not_bm", [](TBytes& f) { f[0] = 'X'; }},
    {"sixteen_bits", [](TBytes& f) { f[28] = 16; }},
    {"compressed", [](TBytes& f) { Put32(f, 30, 1); }},
    {"zero_width", [](TBytes& f) { Put32(f, 18, 0); }},
    {"zero_height", [](TBytes& f) { Put32(f, 22, 0); }},
    {"negative_width", [](TBytes& f) { Put32(f, 18, std::uint32_t(-3)); }},
    {"huge_width", [](TBytes& f) { Put32(f, 18, 0x7F000000); }},
    {"data_offset_past_end", [](TBytes& f) { Put32(f, 10, 0xFFFFFF00); }},
    {"cut_in_headers", [](TBytes& f) { f.resize(40); }},
    {"cut_in_last_row", [](TBytes& f) { f.pop_back(); }},
};

class BmpDamageTest : public ::testing::TestWithParam<TDamage> {};

// The undamaged file is checked first, so a refusal can only come from the damage.
TEST_P(BmpDamageTest, DamagedImagesAreRefused) {
  TBytes file = EncodeBmp(Numbered(3, 3));
  ASSERT_TRUE(DecodeBmp(file.data(), file.size()).has_value());
  GetParam().Apply(file);
  EXPECT_FALSE(DecodeBmp(file.data(), file.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Damages, BmpDamageTest, ::testing::ValuesIn(Damages), CaseName());

// A null pointer with length zero must give nothing and read no bytes.
TEST(BmpDecode, NothingAtAll) {
  EXPECT_FALSE(DecodeBmp(nullptr, 0).has_value());
}
}  // namespace
