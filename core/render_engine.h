// Computes the colours of a picture over a region, column by column, exactly as PixelColour over
// the PlaneX/PlaneY mapping; showing them is left to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "escape.h"
#include "region.h"

class TRenderEngine {
 public:
  TRenderEngine();
  ~TRenderEngine();
  TRenderEngine(const TRenderEngine&) = delete;
  TRenderEngine& operator=(const TRenderEngine&) = delete;

  // Begins a picture of Region at IterLimit, dropping any picture still in progress.
  void Start(const TRegion& Region, std::int32_t IterLimit);

  // True once column Column of the current picture can be read without waiting.
  bool ColumnReady(int Column) const;

  // The PictureSize colours of column Column, row 0 first; waits until they are computed.
  const TColourValue* Column(int Column);

  // Stops the picture in progress; the columns computed so far stay readable.
  void Cancel();

 private:
  TRegion Region_{};
  std::int32_t IterLimit_ = 0;
  std::vector<TColourValue> Colours_;
  std::vector<bool> Done_;
};
