/*
 * Maps picture columns and rows to plane coordinates. The offset from the region's corner is
 * formed in double-extended and narrowed to double once, at the end. The forms without a size use
 * PictureSize, and the square forms pass Pixels as both width and height. Sums, differences and
 * the magnification quotient get the same single narrowing.
 */
#include "core/region.h"

#include <cmath>

#include "core/extended.h"

double PlaneX(const TRegion& Region, std::int32_t Column) {
  return PlaneX(Region, Column, PictureSize);
}

double PlaneY(const TRegion& Region, std::int32_t Row) {
  return PlaneY(Region, Row, PictureSize);
}

double PlaneX(const TRegion& Region, std::int32_t Column, std::int32_t Pixels) {
  const Extended offset =
      (Extended(Column) * Extended(Region.Size)) * Extended(PixelStepOf(Pixels));
  return static_cast<double>(offset + Extended(Region.X));
}

double PlaneY(const TRegion& Region, std::int32_t Row, std::int32_t Pixels) {
  return PlaneY(Region, Row, Pixels, Pixels);
}

double PlaneY(const TRegion& Region, std::int32_t Row, std::int32_t Width, std::int32_t Height) {
  // Height - Row stays far inside 32 bits for any picture size and any pointer position a screen
  // can deliver, and so converts to double exactly.
  const std::int64_t fromBottom = std::int64_t{Height} - Row;
  // Rows count up from the bottom edge: row Height maps to Y itself, and row 0 lies Height steps
  // above it.
  const Extended offset = (Extended(static_cast<double>(fromBottom)) * Extended(Region.Size)) *
                          Extended(PixelStepOf(Width));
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

bool MagnificationFits(double Side) {
  return std::isfinite(Magnification(Side));
}
