// Pictures written row by row in each format's order: a BMP file is the one EncodeBmp makes of the
// same picture, a PNG file holds the same colours as palette indices and names its view; rows
// missing or too many are refused, and so is a BMP file past its format's 4 GiB.
#include "cli/picture_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cli/picture_palette.h"
#include "cli/png_writer.h"
#include "tests/support/test_names.h"
#include "toolkit/bmp.h"
#include "toolkit/graphics.h"

namespace {

// Row-major palette colours in which most pixels differ from their neighbours.
std::vector<TColourValue> Numbered(std::int32_t Width, std::int32_t Height) {
  const std::vector<TColourValue>& palette = PicturePalette().Colours();
  std::vector<TColourValue> colours;
  for (std::int32_t r = 0; r < Height; ++r) {
    for (std::int32_t c = 0; c < Width; ++c)
      colours.push_back(palette[std::size_t(c * 7 + r * 11) % palette.size()]);
  }
  return colours;
}

TView ViewOf(std::int32_t Width, std::int32_t Height) {
  return {{-0.748, 0.095, 0.006}, 5000, Width, Height, std::nullopt};
}

// Hands the rows to the writer in its order and finishes the file.
std::vector<std::uint8_t> Write(TImageFormat Format, const std::vector<TColourValue>& Colours,
                                std::int32_t Width, std::int32_t Height) {
  TMemorySink sink;
  const auto writer = MakePictureWriter(Format, ViewOf(Width, Height), Height, sink);
  for (std::int32_t i = 0; i < Height; ++i) {
    const std::int32_t r = writer->BottomUp() ? Height - 1 - i : i;
    writer->AddRow(Colours.data() + std::size_t(r) * std::size_t(Width));
  }
  writer->Finish();
  return sink.Bytes;
}

struct TSizeCase {
  const char* Name;
  std::int32_t Width;
  std::int32_t Height;
};

const TSizeCase SizeCases[] = {
    {"one", 1, 1}, {"wide", 33, 3}, {"tall", 5, 40}, {"uneven", 17, 13}, {"window", 400, 400},
};

class PictureWriterTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(PictureWriterTest, BmpIsTheFileEncodeBmpMakes) {
  const auto [name, width, height] = GetParam();
  const std::vector<TColourValue> colours = Numbered(width, height);
  TBitmap bitmap(width, height, clBlack);
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c)
      bitmap.SetPixel(c, r, colours[std::size_t(r) * std::size_t(width) + std::size_t(c)]);
  }
  EXPECT_EQ(Write(TImageFormat::Bmp, colours, width, height), EncodeBmp(bitmap));
  EXPECT_EQ(BmpFileSize(std::uint32_t(width), std::uint32_t(height)), EncodeBmp(bitmap).size());
}

TEST_P(PictureWriterTest, PngHoldsTheSameColoursAsPaletteIndices) {
  const auto [name, width, height] = GetParam();
  const std::vector<TColourValue> colours = Numbered(width, height);
  const std::vector<std::uint8_t> bytes = Write(TImageFormat::Png, colours, width, height);
  QImage image;
  ASSERT_TRUE(image.loadFromData(bytes.data(), int(bytes.size()), "PNG"));
  ASSERT_EQ(image.width(), width);
  ASSERT_EQ(image.height(), height);
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.colorCount(), int(PicturePalette().Colours().size()));
  EXPECT_EQ(image.text(ViewKeyword).toStdString(), FormatView(ViewOf(width, height)));
  EXPECT_EQ(image.text("Software").toStdString(), SoftwareText());
  int differing = 0;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t c = 0; c < width; ++c) {
      const TColourValue colour = colours[std::size_t(r) * std::size_t(width) + std::size_t(c)];
      if (image.pixel(c, r) != qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(PictureWriterTest, MissingAndExtraRowsAreRefused) {
  const auto [name, width, height] = GetParam();
  const std::vector<TColourValue> colours = Numbered(width, height);
  for (const TImageFormat format : {TImageFormat::Bmp, TImageFormat::Png}) {
    TMemorySink sink;
    const auto writer = MakePictureWriter(format, ViewOf(width, height), height, sink);
    for (std::int32_t r = 0; r + 1 < height; ++r) writer->AddRow(colours.data());
    EXPECT_THROW(writer->Finish(), std::logic_error);
    writer->AddRow(colours.data());
    EXPECT_THROW(writer->AddRow(colours.data()), std::logic_error);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureWriterTest, ::testing::ValuesIn(SizeCases), CaseName());

TEST(PicturePalette, IsBlackAndTheEscapeColoursEachOnce) {
  const std::vector<TColourValue>& colours = PicturePalette().Colours();
  ASSERT_LE(colours.size(), 201u);
  EXPECT_EQ(colours[0], 0u);
  for (std::int32_t count = 0; count < 400; ++count) {
    const TColourValue colour = PaletteColour(count);
    EXPECT_EQ(colours[PicturePalette().IndexOf(colour)], colour) << count;
  }
  for (std::size_t i = 0; i < colours.size(); ++i)
    EXPECT_EQ(PicturePalette().IndexOf(colours[i]), i);
  EXPECT_THROW(PicturePalette().IndexOf(0x123456), std::logic_error);
}

// The largest BMP file's size still fits in the 32 bits its headers give it; a row more does not.
TEST(PictureWriter, BmpPastFourGibibytesIsRefused) {
  constexpr std::uint32_t Width = 1000000;  // rows of 3000000 bytes
  constexpr std::uint32_t Fits = (LargestBmpFile - 54) / 3000000;
  EXPECT_LE(BmpFileSize(Width, Fits), LargestBmpFile);
  EXPECT_GT(BmpFileSize(Width, Fits + 1), LargestBmpFile);
  TMemorySink sink;
  EXPECT_THROW(MakePictureWriter(TImageFormat::Bmp, ViewOf(Width, Fits + 1), Fits + 1, sink),
               std::length_error);
  EXPECT_TRUE(sink.Bytes.empty());
}

}  // namespace
