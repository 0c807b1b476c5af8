// PNG files written row by row: 8-bit RGB, each row unfiltered, the rows deflated by zlib as they
// come and cut into IDAT chunks; where the bytes go is left to the sink.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cli/byte_sink.h"

class TPngEncoder {
 public:
  // Writes the signature and the header of a Width x Height picture (each 1 or more).
  TPngEncoder(std::uint32_t Width, std::uint32_t Height, TByteSink& Sink);
  ~TPngEncoder();
  TPngEncoder(const TPngEncoder&) = delete;
  TPngEncoder& operator=(const TPngEncoder&) = delete;

  // The next row, top row first: Width pixels of red, green and blue bytes.
  void AddRow(const std::uint8_t* Rgb);

  // After the last row: the rest of the compressed rows and the end of the file. Throws
  // std::logic_error when rows are missing.
  void Finish();

 private:
  struct TDeflater;
  // Compresses Size bytes at Data (none with Final, which ends the stream) and writes out every
  // IDAT chunk that fills up, or with Final all that is left.
  void Deflate(const std::uint8_t* Data, std::size_t Size, bool Final);
  void WriteChunk(const char* Type, const std::uint8_t* Data, std::size_t Size);

  std::uint32_t Width_;
  std::uint32_t Height_;
  std::uint32_t Rows_ = 0;
  TByteSink& Sink_;
  std::unique_ptr<TDeflater> Deflater_;
  std::vector<std::uint8_t> Row_;    // the filter byte and one row
  std::vector<std::uint8_t> Chunk_;  // the next IDAT chunk's data
  std::size_t ChunkUsed_ = 0;        // compressed bytes in it, not yet written
};
