// PNG files read through libpng: the header, the texts stored before the pixels, the palette, and
// the rows one at a time as they are stored; and the view that one of our files names. What the
// rows become is left to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/view_text.h"
#include "core/escape.h"

class TPngReader {
 public:
  // Opens Path and reads everything before the pixels. Throws TPngError with what is wrong: the
  // system's reason it cannot be opened (as TPngFileUnopened), "not a PNG file", or libpng's
  // message for a damaged one.
  explicit TPngReader(const std::string& Path);
  ~TPngReader();
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  std::uint32_t Width() const;
  std::uint32_t Height() const;
  // Whether each pixel is stored as one byte indexing the palette, row after row: how this
  // program writes its pictures.
  bool IndexedBytes() const;
  // The palette's colours (0x00BBGGRR); empty for a picture without one.
  std::vector<TColourValue> Palette() const;
  // The text stored under Keyword before the pixels, if any.
  std::optional<std::string> Text(std::string_view Keyword) const;

  // Reads the next row as stored into Row (Width bytes for an IndexedBytes picture). Throws
  // TPngError when the pixels are damaged or cut short.
  void ReadRow(std::uint8_t* Row);
  // After the last row: reads up to the end of the file, checking what it holds. Throws TPngError.
  void Finish();

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// The view a file names under ViewKeyword; empty when it cannot be read, is not a PNG file, or
// names no view. Throws TPngFileUnopened when it cannot be opened at all (it does not exist).
std::optional<TView> ReadPngView(const std::string& Path);
