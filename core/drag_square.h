// The square a drag selects, from the press point and the pointer's column; following the
// pointer, drawing the band and showing the corners are left to the main window.
#pragma once

#include <cstdint>
#include <optional>

#include "core/region.h"

struct TDragSquare {
  double DragX;  // the real coordinate of the pointer's column
  double Side;   // DragX - AnchorX: negative when the pointer is left of the press
  double DragY;  // AnchorY - Side: the imaginary coordinate of the square's lower edge
};

// The square pressed at (AnchorX, AnchorY) and dragged to pointer column PointerX over the shown
// region, each sum and difference formed in double-extended and narrowed to double once. Empty
// when the square, or one of the corners the window shows, lies beyond the double range.
std::optional<TDragSquare> DragSquare(const TRegion& Shown, double AnchorX, double AnchorY,
                                      std::int32_t PointerX);
