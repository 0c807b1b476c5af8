// Windows BMP images as bytes: a bitmap encoded as an uncompressed 24-bit file image, whole or
// row by row, and such an image (24 or 32 bits, uncompressed) decoded. Pure functions: writing
// and reading files are left to the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/graphics.h"

// The whole file: a 14-byte file header, a 40-byte information header, then the rows bottom-up,
// three bytes per pixel (blue, green, red), each row padded with zeros to a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& Picture);

// The same file written row by row, for a picture too large to hold twice: the headers of a
// Width x Height picture, then each row as stored, bottom row first, BmpRowSize(Width) bytes.
std::vector<std::uint8_t> BmpHeaders(std::uint32_t Width, std::uint32_t Height);
std::size_t BmpRowSize(std::uint32_t Width);
// Writes the stored form of a row of Width colours, left to right, into Out.
void EncodeBmpRow(const TColor* Colours, std::uint32_t Width, std::uint8_t* Out);

// The picture in a file image; nothing when it is not an uncompressed 24- or 32-bit BMP whose
// pixels all lie inside Size bytes.
std::optional<TBitmap> DecodeBmp(const std::uint8_t* Data, std::size_t Size);
