// Windows BMP images as bytes: a bitmap encoded as an uncompressed 24-bit file image, and such an
// image (24 or 32 bits, uncompressed) decoded. Pure functions: writing and reading files are
// left to the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/graphics.h"

// The whole file: a 14-byte file header, a 40-byte information header, then the rows bottom-up,
// three bytes per pixel (blue, green, red), each row padded with zeros to a multiple of 4 bytes.
std::vector<std::uint8_t> EncodeBmp(const TBitmap& Picture);

// The picture in a file image; nothing when it is not an uncompressed 24- or 32-bit BMP whose
// pixels all lie inside Size bytes.
std::optional<TBitmap> DecodeBmp(const std::uint8_t* Data, std::size_t Size);
