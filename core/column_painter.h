// What the band engine asks of a picture: the colours of a run of one column's rows. The plane
// picture of today's arithmetic and the deep picture (core/deep/) each answer it their own way.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/escape.h"

class TColumnPainter {
 public:
  virtual ~TColumnPainter() = default;
  // Writes the colours of rows FirstRow to FirstRow + Rows - 1 (row 0 the picture's top) of
  // Column into Out, top row first. False, with Out only partly written, once Stop became true.
  // Called from several workers at once.
  virtual bool Paint(std::int32_t Column, std::int32_t FirstRow, std::int32_t Rows,
                     TColourValue* Out, const std::atomic<bool>& Stop) const = 0;
};
