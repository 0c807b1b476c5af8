// A picture as the render engine leaves it, column by column, encoded into a BMP or PNG file's
// bytes one row at a time, so that memory stays near the picture's own; where the bytes go is
// left to the sink.
#pragma once

#include <cstdint>
#include <functional>

#include "cli/arguments.h"
#include "cli/byte_sink.h"
#include "core/escape.h"

// Asked before each row and after the last with the number of rows written; false stops the
// writing.
using TRowProgress = std::function<bool(std::int32_t RowsWritten)>;

// Colours holds Pixels columns of Pixels colours, column c at Colours + c * Pixels, row 0 (the
// top) first. A BMP file is the one EncodeBmp makes of that picture; a PNG file holds the same
// colours. False when Progress stopped the writing, the sink then holding only part of a file.
bool WritePicture(const TColourValue* Colours, std::int32_t Pixels, TImageFormat Format,
                  TByteSink& Sink, const TRowProgress& Progress);
