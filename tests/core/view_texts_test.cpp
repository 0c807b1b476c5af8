#include "core/view_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/drag_square.h"

namespace {
// The square a drag on the default region selects, pressed at (X, Y) and released at column To.
TRegion Selected(int X, int Y, int To) {
  const double anchorX = PlaneX(DefaultRegion, X), anchorY = PlaneY(DefaultRegion, Y);
  const std::optional<TDragSquare> square = DragSquare(DefaultRegion, anchorX, anchorY, To);
  return {anchorX, square->DragY, square->Side};
}
}  // namespace

// The boxes' texts for squares the window meets: the default region, selections made on it
// (the upper-right corner summed in double-extended, a side of 0), and the decimal separator of
// the user's settings.
TEST(ViewTexts, CornersAndMagnification) {
  struct Case {
    TRegion Square;
    const char* Separator;
    TCornerTexts Corners;
    const char* Magnification;
  };
  const Case cases[] = {
      {DefaultRegion, ".", {"-2.5", "-2", "1.5", "2"}, "1"},
      {Selected(100, 100, 200), ".", {"-1.5", "0", "-0.5", "1"}, "4"},
      {Selected(200, 200, 201),
       ".",
       {"-0.5", "-0.00999999999999997", "-0.49", "4.16333634234434E-17"},
       "400"},
      {Selected(100, 100, 100), ".", {"-1.5", "1", "-1.5", "1"}, "INF"},
      {{-1.5, 0.25, 1.0}, ",", {"-1,5", "0,25", "-0,5", "1,25"}, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Corners.Left + " " + c.Corners.Bottom + " side " +
                 std::to_string(c.Square.Size));
    EXPECT_EQ(CornerTexts(c.Square, c.Separator), c.Corners);
    EXPECT_EQ(MagnificationText(c.Square.Size, c.Separator), c.Magnification);
  }
}
