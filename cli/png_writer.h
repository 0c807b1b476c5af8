// PNG files written row by row through libpng: indexed colour over the picture palette, the view
// and the program's name as text chunks before the pixels; where the bytes go is left to the sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/view_text.h"
#include "toolkit/byte_sink.h"

// The text stored under the keyword "Software": the program's name and version.
std::string SoftwareText();

class TPngWriter {
 public:
  // Writes the signature, the header of a Width x Height picture (each 1 to 1000000), the
  // palette and the texts. Throws what the sink throws, or TPngError.
  TPngWriter(std::uint32_t Width, std::uint32_t Height, const TView& View, TByteSink& Sink);
  ~TPngWriter();
  TPngWriter(const TPngWriter&) = delete;
  TPngWriter& operator=(const TPngWriter&) = delete;

  // The next row, top row first: Width indices into the picture palette.
  void AddRow(const std::uint8_t* Indices);

  // After the last row: the rest of the compressed rows and the end of the file. Throws
  // std::logic_error when rows are missing.
  void Finish();

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};
