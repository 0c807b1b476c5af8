// Square regions of the complex plane and the mapping of picture pixels onto them, for the
// window's square picture and for pictures of any width and height; the window that shows them
// and the drag that chooses them live elsewhere.
#pragma once

#include <cstdint>

// The picture is PictureSize columns by PictureSize rows.
inline constexpr int PictureSize = 400;

// 1/400 rounded to the nearest double (bit pattern 0x3F647AE147AE147B). Its excess over 1/400
// survives in double-extended products, which is why column 200 of the default region maps to
// -0.49999999999999994 rather than -0.5.
inline constexpr double PixelStep = 0.0025;

// The step between neighbouring pixels of a picture Pixels pixels square, as a fraction of the
// region's side: 1/Pixels rounded to the nearest double (the division of two doubles is rounded
// once, correctly). The window's picture steps by PixelStep.
constexpr double PixelStepOf(std::int32_t Pixels) {
  return 1.0 / static_cast<double>(Pixels);
}
static_assert(PixelStepOf(PictureSize) == PixelStep);

// The side of the default region, against which magnification is measured.
inline constexpr double MagnificationReference = 4.0;

struct TRegion {
  double X;     // real coordinate of the lower-left corner
  double Y;     // imaginary coordinate of the lower-left corner
  double Size;  // side of the square
};

inline constexpr TRegion DefaultRegion{-2.5, -2.0, 4.0};

// The real coordinate of a picture column (or pointer X, which may lie outside the picture).
double PlaneX(const TRegion& Region, std::int32_t Column);

// The imaginary coordinate of a picture row (or pointer Y); row 0 is the top edge.
double PlaneY(const TRegion& Region, std::int32_t Row);

// The same mapping for a picture Pixels pixels square (1 or more), with PictureSize replaced by
// Pixels and PixelStep by PixelStepOf(Pixels): at PictureSize these equal the two above.
double PlaneX(const TRegion& Region, std::int32_t Column, std::int32_t Pixels);
double PlaneY(const TRegion& Region, std::int32_t Row, std::int32_t Pixels);

// The mapping for a picture Width columns by Height rows (each 1 or more). The region's side
// spans the width, and both axes step by Size * PixelStepOf(Width), so that pixels stay square:
// columns map as PlaneX(Region, Column, Width), and row Row (0 the top edge) to Y + ((Height -
// Row) * Size) * PixelStepOf(Width), formed in double-extended. At Width == Height this is the
// square mapping above.
double PlaneY(const TRegion& Region, std::int32_t Row, std::int32_t Width, std::int32_t Height);

// a + b and a - b formed in double-extended and narrowed to double once.
double ExtendedSum(double a, double b);
double ExtendedDifference(double a, double b);

// MagnificationReference / Side formed in double-extended and narrowed to double; infinite when
// the quotient leaves the double range (a side below about 2.2e-308).
double Magnification(double Side);

// Whether the window can show a square of this side: its magnification is finite. Smaller sides
// are refused wherever a view comes in, with what follows the side's text in the message.
bool MagnificationFits(double Side);
inline constexpr const char* SideTooSmallToMagnify =
    "is too small: its magnification 4 / SIDE overflows";
