// PNG files from the row-by-row encoder, decoded by Qt's image reader (libpng underneath, which
// checks every chunk's CRC) and taken apart chunk by chunk: every pixel comes back, the header
// describes the picture, and the compressed rows may span several chunks.
#include "cli/png_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace {

// One chunk as Chunks finds it: its four-letter type, its data, and whether the stored CRC equals
// one computed afresh over type and data.
struct TChunk {
  std::string Type;
  std::vector<std::uint8_t> Data;
  bool CrcMatches;
};

// Reads a big-endian 32-bit number; bytes 00 00 01 2C give 300. Only the first byte is widened
// before its shift by 24, because a byte shifted by 16 or less still fits in an int.
std::uint32_t Read32(const std::uint8_t* Bytes) {
  return (std::uint32_t(Bytes[0]) << 24) | (Bytes[1] << 16) | (Bytes[2] << 8) | Bytes[3];
}

// The chunks after the signature; empty when the file's structure is broken.
std::vector<TChunk> Chunks(const std::vector<std::uint8_t>& File) {
  std::vector<TChunk> chunks;
  // The chunks start after the 8-byte signature, which the tests check apart.
  std::size_t at = 8;
  // Each chunk wraps its data in 12 bytes: length, type and CRC, 4 bytes each. So a 13-byte IHDR
  // takes 25 bytes, and fewer than 12 bytes left cannot hold a chunk.
  while (at + 12 <= File.size()) {
    const std::uint32_t length = Read32(&File[at]);
    // A length that runs past the end of the file breaks the structure, so no chunks are returned
    // at all.
    if (at + 12 + length > File.size()) return {};
    const std::uint8_t* type = &File[at + 4];
    // The CRC covers the type and the data but not the length, so the computation starts at the
    // type bytes.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, type, 4 + length));
    chunks.push_back({std::string(type, type + 4),
                      std::vector<std::uint8_t>(type + 4, type + 4 + length),
                      crc == Read32(type + 4 + length)});
    at += 12 + length;
  }
  // Leftover bytes too few to form a chunk also count as a broken file.
  if (at != File.size()) return {};
  return chunks;
}

// Red, green and blue bytes of a Width x Height picture, row by row.
using TRgb = std::vector<std::uint8_t>;

// Feeds the rows top to bottom, each Width * 3 bytes at offset y * Width * 3, then finishes; the
// file is whatever the sink gathered.
std::vector<std::uint8_t> Encode(const TRgb& Pixels, int Width, int Height) {
  TMemorySink sink;
  TPngEncoder encoder(Width, Height, sink);
  for (int y = 0; y < Height; ++y) encoder.AddRow(&Pixels[std::size_t(y) * Width * 3]);
  encoder.Finish();
  return sink.Bytes;
}

enum class TContent { Numbered, Noise, Flat };

struct TPictureCase {
  const char* Name;
  int Width;
  int Height;
  TContent Content;
};

TRgb Picture(const TPictureCase& Case) {
  TRgb rgb(std::size_t(Case.Width) * Case.Height * 3);
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const std::size_t pixel = i / 3;
    switch (Case.Content) {
      case TContent::Numbered:
        // Neighbouring pixels and channels differ, so a swap or a shift shows.
        rgb[i] = std::uint8_t(pixel * 7 + (i % 3) * 85 + pixel / Case.Width * 13);
        break;
      case TContent::Noise:
        rgb[i] = std::uint8_t(random());
        break;
      case TContent::Flat:
        // Every pixel is the same colour, red 0x80 with green and blue 0x20, so the rows compress
        // to almost nothing.
        rgb[i] = i % 3 == 0 ? 0x80 : 0x20;
        break;
    }
  }
  return rgb;
}

const TPictureCase PictureCases[] = {
    {"one_pixel", 1, 1, TContent::Numbered},
    {"two_by_three", 2, 3, TContent::Numbered},
    {"one_row", 7, 1, TContent::Numbered},
    {"one_column", 1, 7, TContent::Numbered},
    {"numbered_square", 400, 400, TContent::Numbered},
    // Incompressible: the compressed rows fill several chunks.
    {"noise", 300, 200, TContent::Noise},
    {"flat", 1000, 50, TContent::Flat},
};

class PngEncoderTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(PngEncoderTest, QtReadsBackEveryPixel) {
  const TPictureCase& c = GetParam();
  const TRgb rgb = Picture(c);
  const std::vector<std::uint8_t> file = Encode(rgb, c.Width, c.Height);
  QImage image;
  ASSERT_TRUE(image.loadFromData(file.data(), int(file.size()), "PNG"));
  ASSERT_EQ(image.width(), c.Width);
  ASSERT_EQ(image.height(), c.Height);
  EXPECT_FALSE(image.hasAlphaChannel());
  // Mismatches are counted rather than asserted one by one, so a wrong picture fails once instead
  // of once per pixel.
  int differing = 0;
  for (int y = 0; y < c.Height; ++y) {
    for (int x = 0; x < c.Width; ++x) {
      const std::uint8_t* p = &rgb[(std::size_t(y) * c.Width + x) * 3];
      if (image.pixel(x, y) != qRgb(p[0], p[1], p[2])) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(PngEncoderTest, ChunksHoldTheHeaderAndTheUnfilteredRows) {
  const TPictureCase& c = GetParam();
  const TRgb rgb = Picture(c);
  const std::vector<std::uint8_t> file = Encode(rgb, c.Width, c.Height);
  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(file.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), file.begin()));

  const std::vector<TChunk> chunks = Chunks(file);
  // The least a valid file holds is the header, one data chunk and the end chunk.
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks.front().Type, "IHDR");
  EXPECT_EQ(chunks.back().Type, "IEND");
  EXPECT_TRUE(chunks.back().Data.empty());
  const std::vector<std::uint8_t> header = {std::uint8_t(c.Width >> 24),
                                            std::uint8_t(c.Width >> 16),
                                            std::uint8_t(c.Width >> 8),
                                            std::uint8_t(c.Width),
                                            std::uint8_t(c.Height >> 24),
                                            std::uint8_t(c.Height >> 16),
                                            std::uint8_t(c.Height >> 8),
                                            std::uint8_t(c.Height),
                                            8,  // bits per channel
                                            2,  // red, green, blue
                                            0,
                                            0,
                                            0};  // deflate, the standard filters, no interlace
  EXPECT_EQ(chunks.front().Data, header);

  std::vector<std::uint8_t> compressed;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_TRUE(chunks[i].CrcMatches) << chunks[i].Type << " chunk " << i;
    // The header and end chunks are skipped only for the IDAT check; their CRCs were still tested
    // above.
    if (i == 0 || i + 1 == chunks.size()) continue;
    ASSERT_EQ(chunks[i].Type, "IDAT") << "chunk " << i;
    compressed.insert(compressed.end(), chunks[i].Data.begin(), chunks[i].Data.end());
  }
  // Each row: filter type 0 (none), then the row's bytes as given.
  std::vector<std::uint8_t> expected;
  for (int y = 0; y < c.Height; ++y) {
    expected.push_back(0);
    const auto row = rgb.begin() + std::ptrdiff_t(y) * c.Width * 3;
    expected.insert(expected.end(), row, row + c.Width * 3);
  }
  // One spare byte means a stream longer than expected cannot fit exactly. It then fails with a
  // buffer error or with sizes that differ, instead of passing unnoticed.
  std::vector<std::uint8_t> inflated(expected.size() + 1);
  // uncompress takes the buffer's capacity here and writes back the length it inflated.
  uLongf size = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &size, compressed.data(), compressed.size()), Z_OK);
  inflated.resize(size);
  EXPECT_EQ(inflated, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngEncoderTest, ::testing::ValuesIn(PictureCases), CaseName());

TEST(PngEncoder, IncompressibleRowsSpanSeveralChunks) {
  const TPictureCase noise{"noise", 300, 200, TContent::Noise};
  const std::vector<TChunk> chunks = Chunks(Encode(Picture(noise), noise.Width, noise.Height));
  // The noise picture holds 180,000 pixel bytes plus 200 filter bytes that barely compress, so
  // more than three chunks means the data was split over several IDAT chunks.
  EXPECT_GT(chunks.size(), 3u);
}

TEST(PngEncoder, RowsMustMatchTheHeight) {
  const std::vector<std::uint8_t> row(3 * 4, 0);
  TMemorySink sink;
  // Two rows are promised but one is given, so Finish must refuse; the second encoder refuses a
  // row past its height of one.
  TPngEncoder tooFew(4, 2, sink);
  tooFew.AddRow(row.data());
  EXPECT_THROW(tooFew.Finish(), std::logic_error);

  TPngEncoder tooMany(4, 1, sink);
  tooMany.AddRow(row.data());
  EXPECT_THROW(tooMany.AddRow(row.data()), std::logic_error);
}

}  // namespace
