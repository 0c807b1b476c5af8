#include "render_engine.h"

TRenderEngine::TRenderEngine()
    : Colours_(std::size_t{PictureSize} * PictureSize), Done_(PictureSize, false) {}

TRenderEngine::~TRenderEngine() = default;

void TRenderEngine::Start(const TRegion& Region, std::int32_t IterLimit) {
  Region_ = Region;
  IterLimit_ = IterLimit;
  Done_.assign(PictureSize, false);
}

bool TRenderEngine::ColumnReady(int Column) const { return Done_[Column]; }

const TColourValue* TRenderEngine::Column(int Column) {
  TColourValue* out = &Colours_[std::size_t(Column) * PictureSize];
  if (!Done_[Column]) {
    const double x = PlaneX(Region_, Column);
    for (int row = 0; row < PictureSize; ++row) {
      out[row] = PixelColour(x, PlaneY(Region_, row), IterLimit_);
    }
    Done_[Column] = true;
  }
  return out;
}

void TRenderEngine::Cancel() {}
