// The square a press and the pointer's column select: its values to the last bit, and the squares
// refused because they or the corners shown beside the picture leave the double range.
#include "core/drag_square.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <optional>

#include "core/float_env.h"
#include "core/region.h"
#include "tests/support/test_names.h"

// Outside the unnamed namespace, so that the shared PrintTo names a case in failure messages.
struct TDragCase {
  const char* Name;
  TRegion Shown;
  double AnchorX, AnchorY;
  std::int32_t PointerX;
  std::optional<TDragSquare> Expected;  // empty: the square is refused
};

namespace {

// The press at column 100, row 100 of the start-up picture.
constexpr double PressX = -1.5;
constexpr double PressY = 1.0;

// 2^-53 + 2^-105 and 2^-54 + 2^-106: just over half an ulp of 1 above it, and below it.
constexpr double OverHalfUlpAboveOne = 0x1.0000000000001p-53;
constexpr double OverHalfUlpBelowOne = 0x1.0000000000001p-54;

// A quarter of the largest double less one ulp, 2^1022 - 2^970: DBL_MAX minus it lies halfway
// between two doubles and rounds up, to the even 1.5 * 2^1023, which added back to it passes the
// largest double by half an ulp and rounds to infinity.
constexpr double RoundsUpFromMax = 0x1.ffffffffffffep+1021;

const TDragCase DragCases[] = {
    // The side is the pointer's column less the press, the lower edge the press less the side.
    {"one_column_right", DefaultRegion, PressX, PressY, 101,
     TDragSquare{-1.49, 0.010000000000000009, 0.98999999999999999}},
    {"last_column", DefaultRegion, PressX, PressY, 399,
     TDragSquare{1.49, 2.9900000000000002, -1.9900000000000002}},
    // Left of the press the side is negative and the lower edge lies above the press.
    {"left_of_the_press", DefaultRegion, PressX, PressY, 50, TDragSquare{-2.0, -0.5, 1.5}},
    {"at_the_press", DefaultRegion, PressX, PressY, 100, TDragSquare{PressX, 0.0, PressY}},
    // Rounded to double-extended and then to double: 1 + (2^-53 + 2^-105) becomes 1 + 2^-53, a
    // tie that goes to 1, where double arithmetic gives 1 + 2^-52; and 1 - (2^-54 + 2^-106)
    // becomes 1, where double arithmetic gives 1 - 2^-53.
    {"side_through_double_extended",
     {1.0, 0.0, 4.0},
     -OverHalfUlpAboveOne,
     0.0,
     0,
     TDragSquare{1.0, 1.0, -1.0}},
    {"lower_edge_through_double_extended",
     {OverHalfUlpBelowOne, 0.0, 1.0},
     0.0,
     1.0,
     0,
     TDragSquare{OverHalfUlpBelowOne, OverHalfUlpBelowOne, 1.0}},
    // The largest square there is, and one whose right edge stays just inside the range.
    {"largest_square", {DBL_MAX, 0.0, 1.0}, 0.0, 0.0, 0, TDragSquare{DBL_MAX, DBL_MAX, -DBL_MAX}},
    {"right_edge_at_the_top_of_the_range",
     {DBL_MAX, 0.0, 1.0},
     0x1.ffffffffffffcp+1021,
     0.0,
     0,
     TDragSquare{DBL_MAX, 0x1.8p+1023, -0x1.8p+1023}},
    // Refused: each value and each shown corner beyond the double range on its own.
    {"pointer_beyond_the_range", {0.0, 0.0, 1e308}, 0.0, 0.0, 1000, std::nullopt},
    {"side_beyond_the_range", {DBL_MAX, 0.0, 1.0}, -DBL_MAX, 0.0, 0, std::nullopt},
    {"lower_edge_beyond_the_range", {1e308, 0.0, 1.0}, 0.0, -1e308, 0, std::nullopt},
    {"right_edge_beyond_the_range", {DBL_MAX, 0.0, 1.0}, RoundsUpFromMax, 0.0, 0, std::nullopt},
    {"top_edge_beyond_the_range", {RoundsUpFromMax, 0.0, 1.0}, 0.0, DBL_MAX, 0, std::nullopt},
};

class DragSquareCase : public testing::TestWithParam<TDragCase> {
 protected:
  void SetUp() override { SetFloatEnvironment(); }
};

TEST_P(DragSquareCase, SelectsTheExpectedSquare) {
  const TDragCase& drag = GetParam();
  const std::optional<TDragSquare> square =
      DragSquare(drag.Shown, drag.AnchorX, drag.AnchorY, drag.PointerX);
  ASSERT_EQ(square.has_value(), drag.Expected.has_value());
  if (!square) return;
  EXPECT_EQ(square->DragX, drag.Expected->DragX);
  EXPECT_EQ(square->Side, drag.Expected->Side);
  EXPECT_EQ(square->DragY, drag.Expected->DragY);
}

INSTANTIATE_TEST_SUITE_P(Drags, DragSquareCase, testing::ValuesIn(DragCases), CaseName());

}  // namespace
