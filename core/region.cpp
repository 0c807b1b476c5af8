#include "core/region.h"

#include "core/extended.h"

double PlaneX(const TRegion& Region, std::int32_t Column) {
  const Extended offset = (Extended(Column) * Extended(Region.Size)) * Extended(PixelStep);
  return static_cast<double>(offset + Extended(Region.X));
}

double PlaneY(const TRegion& Region, std::int32_t Row) {
  // 400 - Row stays far inside 32 bits for any pointer position a screen can deliver.
  const std::int64_t fromBottom = std::int64_t{PictureSize} - Row;
  const Extended offset =
      (Extended(static_cast<double>(fromBottom)) * Extended(Region.Size)) * Extended(PixelStep);
  return static_cast<double>(offset + Extended(Region.Y));
}

double ExtendedSum(double a, double b) {
  return static_cast<double>(Extended(a) + Extended(b));
}

double ExtendedDifference(double a, double b) {
  return static_cast<double>(Extended(a) - Extended(b));
}

double Magnification(double Side) {
  return static_cast<double>(Extended(MagnificationReference) / Extended(Side));
}
