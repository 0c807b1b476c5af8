#include "core/drag_square.h"

#include <cmath>

std::optional<TDragSquare> DragSquare(const TRegion& Shown, double AnchorX, double AnchorY,
                                      std::int32_t PointerX) {
  // Dragging far past the right edge of a very large region can reach beyond the double range.
  // Such a square is refused, as a render refuses a magnification beyond that range, so that the
  // edit boxes and the next render only ever see finite corners.
  const double dragX = PlaneX(Shown, PointerX);
  const double side = ExtendedDifference(dragX, AnchorX);
  const double dragY = ExtendedDifference(AnchorY, side);
  if (!std::isfinite(dragX) || !std::isfinite(side) || !std::isfinite(dragY) ||
      !std::isfinite(ExtendedSum(AnchorX, side)) || !std::isfinite(ExtendedSum(dragY, side))) {
    return std::nullopt;
  }
  return TDragSquare{dragX, side, dragY};
}
