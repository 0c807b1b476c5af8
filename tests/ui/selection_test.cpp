// Choosing the next region by dragging on the picture, and zooming into it.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"
#include "tests/support/test_names.h"

using testkit::Move;
using testkit::Press;
using testkit::Release;

// A drag on the picture and what the release leaves; a case is known by its Name.
struct TDragCase {
  const char* Name;
  TMouseButton Button;
  // The pointer first moves halfway across at the release height, so the band is drawn before the
  // release decides the region.
  int PressX, PressY, ReleaseX, ReleaseY;
  // The edit boxes after the release: Edit1, Edit2, Edit4, Edit5, Edit6.
  std::vector<std::string> Texts;
  // The band after the release, in window coordinates.
  int BandLeft, BandTop, BandWidth, BandHeight;
};

namespace {
// The texts Reset leaves for the region from -2.5 to 1.5 across and -2 to 2 down, 0.01 per pixel
// of the 400-pixel picture; the right and middle button cases expect them unchanged.
const std::vector<std::string> AfterReset = {"-2.5", "-2", "1.5", "2", "1"};

// clang-format off
const TDragCase DragCases[] = {
    {"right", TMouseButton::mbLeft, 100, 100, 200, 100,
     {"-1.5", "0", "-0.5", "1", "1"}, 104, 104, 100, 100},
    {"only_the_horizontal_distance_counts", TMouseButton::mbLeft, 100, 100, 200, 390,
     {"-1.5", "0", "-0.5", "1", "1"}, 104, 104, 100, 100},
    {"one_column", TMouseButton::mbLeft, 200, 200, 201, 200,
     {"-0.5", "-0.00999999999999997", "-0.49", "4.16333634234434E-17", "1"}, 204, 204, 1, 1},
    {"same_column", TMouseButton::mbLeft, 100, 100, 100, 300,
     {"-1.5", "1", "-1.5", "1", "1"}, 104, 104, 0, 0},
    {"past_the_right_edge", TMouseButton::mbLeft, 100, 100, 450, 100,
     {"-1.5", "-2.5", "2", "1", "1"}, 104, 104, 350, 350},
    {"right_button", TMouseButton::mbRight, 100, 100, 200, 100, AfterReset, 4, 4, 1, 1},
    {"middle_button", TMouseButton::mbMiddle, 100, 100, 200, 100, AfterReset, 4, 4, 1, 1},
};
// clang-format on

class DragTest : public MainFormTest, public ::testing::WithParamInterface<TDragCase> {};
}  // namespace

// In the "right" case the press at x 100 gives -2.5 + 100 × 0.01 = -1.5 and the release at 200
// gives -0.5, a square of side 1 whose bottom is 1 - 1 = 0. The band starts 4 pixels further into
// the window, at 104.
TEST_P(DragTest, ReleaseWritesTheSelectedCorners) {
  const TDragCase& c = GetParam();
  ClickReset();
  const testkit::TPopupWatcher menus("");  // the right button's menu, left unused
  Press(MainForm->Image1, c.Button, c.PressX, c.PressY);
  Move(MainForm->Image1, (c.PressX + c.ReleaseX) / 2, c.ReleaseY);
  Release(MainForm->Image1, c.Button, c.ReleaseX, c.ReleaseY);

  EXPECT_EQ(EditTexts(), c.Texts);
  EXPECT_EQ(MainForm->Shape1->Left(), c.BandLeft);
  EXPECT_EQ(MainForm->Shape1->Top(), c.BandTop);
  EXPECT_EQ(MainForm->Shape1->Width(), c.BandWidth);
  EXPECT_EQ(MainForm->Shape1->Height(), c.BandHeight);
  EXPECT_FALSE(MainForm->Dragging);
}

// Each instance takes its case's Name as its test name.
INSTANTIATE_TEST_SUITE_P(Cases, DragTest, ::testing::ValuesIn(DragCases), CaseName());

// The press at (100, 100) anchors at (-1.5, 2 - 1); the release's y of 7 is ignored. The side
// comes from x alone, 1, and the square's bottom is AnchorY - 1 = 0. DragX misses -0.5 by
// rounding.
TEST_F(MainFormTest, DragStoresTheAnchorsAndThePendingSquare) {
  ClickReset();
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  EXPECT_TRUE(MainForm->Dragging);
  EXPECT_EQ(MainForm->AnchorX, -1.5);
  EXPECT_EQ(MainForm->AnchorY, 1.0);
  Release(MainForm->Image1, TMouseButton::mbLeft, 200, 7);
  EXPECT_EQ(MainForm->DragX, -0.49999999999999994);
  EXPECT_EQ(MainForm->NewRegionSize, 1.0);
  EXPECT_EQ(MainForm->NewRegionX, -1.5);
  EXPECT_EQ(MainForm->NewRegionY, 0.0);
}

// The band stays square: a move to (150, 20) gives 50 by 50, because only the horizontal distance
// counts. A move left of the press gives a negative width, and the release keeps the negative
// side.
TEST_F(MainFormTest, BandFollowsThePointerAndMayLeaveThePicture) {
  ClickReset();
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  Move(MainForm->Image1, 150, 20);
  EXPECT_EQ(MainForm->Shape1->Width(), 50);
  EXPECT_EQ(MainForm->Shape1->Height(), 50);
  Move(MainForm->Image1, -30, -40);  // left of and above the picture
  EXPECT_EQ(MainForm->Shape1->Width(), -130);
  EXPECT_LT(MainForm->NewRegionSize, 0);
  EXPECT_EQ(EditTexts(), AfterReset);  // moves leave the edit boxes alone
  Release(MainForm->Image1, TMouseButton::mbLeft, -30, -40);
  EXPECT_LT(MainForm->NewRegionSize, 0);
  EXPECT_EQ(MainForm->Edit1->Text(), "-1.5");
}

// Without ClickReset no picture has been rendered, so the press starts no drag and the boxes stay
// empty.
TEST_F(MainFormTest, PressBeforeTheFirstRenderIsIgnored) {
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  Release(MainForm->Image1, TMouseButton::mbLeft, 200, 100);
  EXPECT_FALSE(MainForm->Dragging);
  EXPECT_EQ(MainForm->NewRegionSize, 0.0);
  EXPECT_EQ(MainForm->Edit1->Text(), "");
  EXPECT_EQ(MainForm->Shape1->Width(), 1);
}

// Edit6 shows 4 for side 1, the default side 4 over the new side. A column of the new picture is 1
// / 400 = 0.0025, so x 100 lands at -1.5 + 0.25 = -1.25.
TEST_F(MainFormTest, ZoomRendersTheSelection) {
  ClickReset();
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  Release(MainForm->Image1, TMouseButton::mbLeft, 200, 100);
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-1.5", "0", "-0.5", "1", "4"}));
  EXPECT_EQ(MainForm->RegionSize, 1.0);
  EXPECT_EQ(MainForm->Shape1->Width(), 1);
  EXPECT_EQ(PixelsDifferingFromCore({-1.5, 0.0, 1.0}, 1000, 3), 0);

  // Zooming again, one column wide, from the new picture.
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  Release(MainForm->Image1, TMouseButton::mbLeft, 101, 100);
  const double side = MainForm->NewRegionSize;
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->RegionSize, side);
  EXPECT_EQ(MainForm->Edit1->Text(), "-1.25");
}

TEST_F(MainFormTest, OneColumnOfTheDefaultRegionMagnifiesFourHundredTimes) {
  ClickReset();
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  Release(MainForm->Image1, TMouseButton::mbLeft, 101, 100);
  // The side is the difference of two pixel coordinates, each scaled by 0.01, so it carries
  // rounding; Edit6 still shows 4 / 0.01 as 400.
  EXPECT_EQ(MainForm->NewRegionSize, 0.010000000000000009);
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->Edit6->Text(), "400");
}

// A release at 40 gives a side of -0.6. Zoom then parses nothing, as the unreadable Edit3 shows,
// and keeps the region size and iteration limit. It only sets the status and resets the band.
TEST_F(MainFormTest, ZoomOnAnEmptySelectionChangesOnlyTheStatusAndTheBand) {
  ClickReset();
  const testkit::TPicture before = testkit::BitmapOf(MainForm->Image1);
  for (int releaseX : {100, 40}) {  // side 0, then a negative side
    Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
    Release(MainForm->Image1, TMouseButton::mbLeft, releaseX, 100);
    const std::vector<std::string> released = EditTexts();
    testkit::TypeText(MainForm->Edit3, "not read");
    testkit::Click(MainForm->Zoom);
    EXPECT_EQ(EditTexts(), released);
    EXPECT_EQ(MainForm->RegionSize, 4.0);
    EXPECT_EQ(MainForm->IterLimit, 1000);
    EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
    EXPECT_EQ(MainForm->Shape1->Width(), 1);
    EXPECT_EQ(testkit::BitmapOf(MainForm->Image1).Pixels, before.Pixels);
  }
}

// The Zoom click clears Dragging, so the later release writes no corners and the pending side
// stays at the size Reset left.
TEST_F(MainFormTest, RenderStartedDuringADragDropsTheDrag) {
  ClickReset();
  Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  MainForm->Zoom->Click();  // as from the keyboard, with the left button still held
  EXPECT_FALSE(MainForm->Dragging);
  Release(MainForm->Image1, TMouseButton::mbLeft, 200, 100);
  EXPECT_EQ(EditTexts(), AfterReset);
  EXPECT_EQ(MainForm->NewRegionSize, 4.0);
}
