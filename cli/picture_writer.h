// A picture encoded into a BMP or PNG file's bytes one row at a time, in the order the format
// stores its rows, so that no more than a row is held; which rows come and where the bytes go are
// left to the caller and the sink.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/view_text.h"
#include "core/escape.h"
#include "toolkit/byte_sink.h"

enum class TImageFormat { Bmp, Png };

class TPictureWriter {
 public:
  virtual ~TPictureWriter() = default;

  // Whether the rows are stored bottom row first (BMP) rather than top row first (PNG).
  virtual bool BottomUp() const = 0;

  // The next row in the order the file stores them: Width colours, left to right.
  virtual void AddRow(const TColourValue* Colours) = 0;

  // After the last row. Throws std::logic_error when rows are missing.
  virtual void Finish() = 0;
};

// The size of the BMP file of a Width x Height picture, which its headers must be able to state
// in 32 bits.
std::uint64_t BmpFileSize(std::uint32_t Width, std::uint32_t Height);
inline constexpr std::uint64_t LargestBmpFile = 0xFFFFFFFF;

// A writer of a picture of View.Width columns and Rows rows (a part's, or all of View.Height),
// in Format: a BMP file is the one EncodeBmp makes of the picture (and refuses a size whose file
// passes LargestBmpFile by throwing std::length_error); a PNG file stores the colours as indices
// into the picture palette and names View in its text. Throws what the sink throws.
std::unique_ptr<TPictureWriter> MakePictureWriter(TImageFormat Format, const TView& View,
                                                  std::int32_t Rows, TByteSink& Sink);
