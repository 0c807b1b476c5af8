// Pictures as the engine leaves them, column by column, written as files row by row: a BMP file
// is the one EncodeBmp makes of the same picture, a PNG file holds the same colours, at sizes
// around the bands in which rows are gathered; progress is asked at every row and can stop.
#include "cli/picture_writer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "tests/support/test_names.h"
#include "toolkit/bmp.h"
#include "toolkit/graphics.h"

namespace {

// Column-major colours 0x00BBGGRR in which every pixel differs from its neighbours.
std::vector<TColourValue> Numbered(std::int32_t Pixels) {
  std::vector<TColourValue> colours(std::size_t(Pixels) * Pixels);
  for (std::int32_t c = 0; c < Pixels; ++c) {
    for (std::int32_t r = 0; r < Pixels; ++r)
      colours[std::size_t(c) * Pixels + r] = RGB(c * 7 + 1, r * 11 + 2, c + 3 * r + 3);
  }
  return colours;
}

TBitmap AsBitmap(const std::vector<TColourValue>& Colours, std::int32_t Pixels) {
  TBitmap bitmap(Pixels, Pixels, clBlack);
  for (std::int32_t c = 0; c < Pixels; ++c) {
    for (std::int32_t r = 0; r < Pixels; ++r)
      bitmap.SetPixel(c, r, Colours[std::size_t(c) * Pixels + r]);
  }
  return bitmap;
}

const auto Always = [](std::int32_t) { return true; };

struct TSizeCase {
  const char* Name;
  std::int32_t Pixels;
};

const TSizeCase SizeCases[] = {
    {"one", 1},           {"band_less_one", 15}, {"one_band", 16},
    {"band_and_one", 17}, {"uneven", 33},        {"window", 400},
};

class PictureWriterTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(PictureWriterTest, BmpIsTheFileEncodeBmpMakes) {
  const std::int32_t pixels = GetParam().Pixels;
  const std::vector<TColourValue> colours = Numbered(pixels);
  TMemorySink sink;
  ASSERT_TRUE(WritePicture(colours.data(), pixels, TImageFormat::Bmp, sink, Always));
  EXPECT_EQ(sink.Bytes, EncodeBmp(AsBitmap(colours, pixels)));
}

TEST_P(PictureWriterTest, PngHoldsTheSameColours) {
  const std::int32_t pixels = GetParam().Pixels;
  const std::vector<TColourValue> colours = Numbered(pixels);
  TMemorySink sink;
  ASSERT_TRUE(WritePicture(colours.data(), pixels, TImageFormat::Png, sink, Always));
  QImage image;
  ASSERT_TRUE(image.loadFromData(sink.Bytes.data(), int(sink.Bytes.size()), "PNG"));
  ASSERT_EQ(image.width(), pixels);
  ASSERT_EQ(image.height(), pixels);
  int differing = 0;
  for (std::int32_t c = 0; c < pixels; ++c) {
    for (std::int32_t r = 0; r < pixels; ++r) {
      const TColourValue colour = colours[std::size_t(c) * pixels + r];
      if (image.pixel(c, r) != qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(PictureWriterTest, ProgressIsAskedBeforeEveryRowAndAfterTheLast) {
  const std::int32_t pixels = GetParam().Pixels;
  const std::vector<TColourValue> colours = Numbered(pixels);
  for (const TImageFormat format : {TImageFormat::Bmp, TImageFormat::Png}) {
    std::vector<std::int32_t> asked;
    TMemorySink sink;
    ASSERT_TRUE(WritePicture(colours.data(), pixels, format, sink, [&](std::int32_t Rows) {
      asked.push_back(Rows);
      return true;
    }));
    ASSERT_EQ(asked.size(), std::size_t(pixels) + 1);
    for (std::int32_t i = 0; i <= pixels; ++i) EXPECT_EQ(asked[i], i);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureWriterTest, ::testing::ValuesIn(SizeCases), CaseName());

// Stopped before row Stop, the sink holds the headers and Stop rows and nothing more.
TEST(PictureWriter, StopsWhenProgressSaysSo) {
  constexpr std::int32_t Pixels = 40;
  const std::vector<TColourValue> colours = Numbered(Pixels);
  for (const std::int32_t stop : {0, 1, 17, Pixels}) {
    TMemorySink sink;
    const bool written = WritePicture(colours.data(), Pixels, TImageFormat::Bmp, sink,
                                      [&](std::int32_t Rows) { return Rows < stop; });
    EXPECT_FALSE(written) << stop;
    EXPECT_EQ(sink.Bytes.size(), BmpHeaders(Pixels, Pixels).size() + stop * BmpRowSize(Pixels))
        << stop;
  }
}

}  // namespace
