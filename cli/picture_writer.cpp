#include "cli/picture_writer.h"

#include <algorithm>
#include <vector>

#include "cli/png_encoder.h"
#include "toolkit/bmp.h"

namespace {
// Rows are read from the columns in bands: a band's part of a column lies in one or two cache
// lines, where reading each row alone would visit every column's memory page once per row.
constexpr std::int32_t BandRows = 16;

class TRowReader {
 public:
  TRowReader(const TColourValue* Colours, std::int32_t Pixels)
      : Colours_(Colours), Pixels_(Pixels), Band_(std::size_t(BandRows) * std::size_t(Pixels)) {}

  // The colours of Row, left to right.
  const TColourValue* Row(std::int32_t Row) {
    if (Row < First_ || Row >= First_ + BandRows) Load(Row / BandRows * BandRows);
    return Band_.data() + std::size_t(Row - First_) * std::size_t(Pixels_);
  }

 private:
  void Load(std::int32_t First) {
    First_ = First;
    const std::int32_t rows = std::min(BandRows, Pixels_ - First);
    for (std::int32_t c = 0; c < Pixels_; ++c) {
      const TColourValue* column = Colours_ + std::size_t(c) * std::size_t(Pixels_) + First;
      for (std::int32_t r = 0; r < rows; ++r)
        Band_[std::size_t(r) * std::size_t(Pixels_) + c] = column[r];
    }
  }

  const TColourValue* Colours_;
  std::int32_t Pixels_;
  std::int32_t First_ = -BandRows;  // no band loaded
  std::vector<TColourValue> Band_;
};

bool WriteBmp(TRowReader& Rows, std::int32_t Pixels, TByteSink& Sink,
              const TRowProgress& Progress) {
  const std::vector<std::uint8_t> headers = BmpHeaders(Pixels, Pixels);
  Sink.Write(headers.data(), headers.size());
  std::vector<std::uint8_t> stored(BmpRowSize(Pixels));
  // The file holds the bottom row first.
  for (std::int32_t written = 0; written < Pixels; ++written) {
    if (!Progress(written)) return false;
    EncodeBmpRow(Rows.Row(Pixels - 1 - written), Pixels, stored.data());
    Sink.Write(stored.data(), stored.size());
  }
  return true;
}

bool WritePng(TRowReader& Rows, std::int32_t Pixels, TByteSink& Sink,
              const TRowProgress& Progress) {
  TPngEncoder encoder(Pixels, Pixels, Sink);
  std::vector<std::uint8_t> rgb(std::size_t(Pixels) * 3);
  for (std::int32_t row = 0; row < Pixels; ++row) {
    if (!Progress(row)) return false;
    const TColourValue* colours = Rows.Row(row);
    for (std::int32_t x = 0; x < Pixels; ++x) {
      // Colour values hold red in the low byte, then green, then blue.
      rgb[3 * std::size_t(x)] = colours[x] & 0xFF;
      rgb[3 * std::size_t(x) + 1] = (colours[x] >> 8) & 0xFF;
      rgb[3 * std::size_t(x) + 2] = (colours[x] >> 16) & 0xFF;
    }
    encoder.AddRow(rgb.data());
  }
  encoder.Finish();
  return true;
}
}  // namespace

bool WritePicture(const TColourValue* Colours, std::int32_t Pixels, TImageFormat Format,
                  TByteSink& Sink, const TRowProgress& Progress) {
  TRowReader rows(Colours, Pixels);
  const bool written = Format == TImageFormat::Bmp ? WriteBmp(rows, Pixels, Sink, Progress)
                                                   : WritePng(rows, Pixels, Sink, Progress);
  return written && Progress(Pixels);
}
