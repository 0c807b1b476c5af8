// Zooming in and out as far as the selection allows: leaving the double range is reported as an
// overflow that changes nothing, and a selection that has shrunk to nothing draws nothing.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/view_texts.h"
#include "tests/support/main_form_fixture.h"
#include "toolkit/sysutils.h"

using testkit::Press;
using testkit::Release;

namespace {
// A tiny limit keeps each of the hundreds of renders fast.
constexpr std::int32_t Limit = 10;
const char* const LimitText = "10";

// Everything that a refused selection or render must leave as it was.
struct TWindowState {
  TRegion Shown;
  TRegion Pending;
  std::int32_t IterLimit;
  std::vector<std::string> Texts;
  std::vector<bool> Buttons;
  bool CanSelect;
  bool Dragging;
  std::vector<TColor> Picture;
};

// Where the overflow showed, and the window just before the action that showed it.
enum class TStage { Selection, Render };
struct TOutcome {
  int Levels = 0;
  TStage Stage = TStage::Render;
  std::vector<testkit::TBoxRecord> Boxes;
  TWindowState Before;
};

class DeepZoomTest : public MainFormTest {
 protected:
  static TRegion Shown() { return {MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize}; }

  TWindowState State() const {
    return {Shown(),
            {MainForm->NewRegionX, MainForm->NewRegionY, MainForm->NewRegionSize},
            MainForm->IterLimit,
            EditTexts(),
            ButtonStates(),
            MainForm->CanSelect(),
            MainForm->Dragging,
            testkit::BitmapOf(MainForm->Image1).Pixels};
  }

  static void ExpectSameState(const TWindowState& Before, const TWindowState& After) {
    for (const auto& [before, after] :
         {std::pair{Before.Shown, After.Shown}, std::pair{Before.Pending, After.Pending}}) {
      EXPECT_EQ(after.X, before.X);
      EXPECT_EQ(after.Y, before.Y);
      EXPECT_EQ(after.Size, before.Size);
    }
    EXPECT_EQ(After.IterLimit, Before.IterLimit);
    EXPECT_EQ(After.Texts, Before.Texts);
    EXPECT_EQ(After.Buttons, Before.Buttons);
    EXPECT_EQ(After.CanSelect, Before.CanSelect);
    EXPECT_EQ(After.Dragging, Before.Dragging);
    EXPECT_TRUE(After.Picture == Before.Picture) << "the picture changed";
  }

  // The last column of the shown region whose real part is at most Target, so that a selection
  // hanging to the right from it holds Target; column 0 if there is none.
  static int ColumnAtOrLeftOf(double Target) {
    int column = 0;
    while (column + 1 < PictureSize && PlaneX(Shown(), column + 1) <= Target) ++column;
    return column;
  }

  // The edit boxes as a render of the shown region writes them.
  static std::vector<std::string> RenderedTexts() {
    const TRegion shown{MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize};
    const TCornerTexts corners = CornerTexts(shown, DecimalSeparator());
    return {corners.Left, corners.Bottom, corners.Right, corners.Top,
            MagnificationText(shown.Size, DecimalSeparator())};
  }

  // Selects with Select and zooms, level after level, checking every picture against the core,
  // until a box appears.
  TOutcome ZoomUntilABoxAppears(const std::function<void()>& Select) {
    testkit::TypeText(MainForm->Edit3, LimitText);
    ClickReset();
    TOutcome outcome;
    for (; outcome.Levels < 1000; ++outcome.Levels) {
      outcome.Before = State();
      outcome.Stage = TStage::Selection;
      {
        const testkit::TBoxWatcher boxes;
        Select();
        outcome.Boxes = boxes.Boxes();
      }
      if (!outcome.Boxes.empty()) return outcome;

      const double side = MainForm->NewRegionSize;
      EXPECT_GT(side, 0.0) << "the side rounded to nothing at level " << outcome.Levels;
      if (!(side > 0)) return outcome;
      outcome.Before = State();
      outcome.Stage = TStage::Render;
      {
        const testkit::TBoxWatcher boxes;
        testkit::Click(MainForm->Zoom);
        outcome.Boxes = boxes.Boxes();
      }
      if (!outcome.Boxes.empty()) return outcome;

      const bool drawn = MainForm->RegionSize == side && EditTexts() == RenderedTexts() &&
                         MainForm->STS->Caption() == "Completed." &&
                         PixelsDifferingFromCore(Shown(), Limit, 7) == 0;
      EXPECT_TRUE(drawn) << "level " << outcome.Levels << " was not drawn as selected";
      if (!drawn) return outcome;
    }
    return outcome;
  }

  static void ExpectOneOverflowBox(const TOutcome& Outcome) {
    ASSERT_EQ(Outcome.Boxes.size(), 1u);
    EXPECT_EQ(Outcome.Boxes[0].Text, "Floating point overflow.");
    EXPECT_TRUE(Outcome.Boxes[0].StopIcon);
  }
};
}  // namespace

// A selection 20 columns wide shrinks the side twentyfold, so the side falls from 4 below 2.2e-308
// in well over two hundred zooms. Each selection keeps the real part 0 inside, so the corners
// keep their precision all the way down and the side never rounds to nothing first.
TEST_F(DeepZoomTest, MagnificationLeavingTheDoubleRangeIsReportedAndChangesNothing) {
  const TOutcome outcome = ZoomUntilABoxAppears([] {
    const int column = ColumnAtOrLeftOf(0.0);
    Press(MainForm->Image1, TMouseButton::mbLeft, column, 100);
    Release(MainForm->Image1, TMouseButton::mbLeft, column + 20, 100);
  });
  EXPECT_EQ(outcome.Stage, TStage::Render);
  ExpectOneOverflowBox(outcome);
  EXPECT_GT(outcome.Levels, 200);
  EXPECT_TRUE(std::isinf(static_cast<double>(4.0L / MainForm->NewRegionSize)));
  EXPECT_LT(MainForm->RegionSize, 1e-300);
  ExpectSameState(outcome.Before, State());

  // The window stays usable: a selection pressed and released on the same column at this depth
  // has the side 0 and draws nothing, and Reset goes back to the top.
  const int column = ColumnAtOrLeftOf(0.0);
  Press(MainForm->Image1, TMouseButton::mbLeft, column, 10);
  Release(MainForm->Image1, TMouseButton::mbLeft, column, 10);
  ASSERT_EQ(MainForm->NewRegionSize, 0.0);
  const TWindowState beforeEmpty = State();
  {
    const testkit::TBoxWatcher boxes;
    testkit::Click(MainForm->Zoom);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
  ExpectSameState(beforeEmpty, State());
  EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
  ClickReset();
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-2.5", "-2", "1.5", "2", "1"}));
}

// Releasing far past the right edge, as the held pointer allows, grows the side a hundredfold per
// zoom until the corners of the next selection would leave the double range. That selection is
// refused when the button is released, and the region shown before can still be drawn again.
TEST_F(DeepZoomTest, SelectionLeavingTheDoubleRangeIsReportedAndChangesNothing) {
  testkit::AllowPointerOutsideWindow();
  const TOutcome outcome = ZoomUntilABoxAppears([] {
    Press(MainForm->Image1, TMouseButton::mbLeft, 0, 399);
    testkit::Move(MainForm->Image1, 39999, 399);
    Release(MainForm->Image1, TMouseButton::mbLeft, 39999, 399);
  });
  EXPECT_EQ(outcome.Stage, TStage::Selection);
  ExpectOneOverflowBox(outcome);  // from the release: the band just stopped following the move
  EXPECT_GT(outcome.Levels, 150);
  EXPECT_GT(MainForm->RegionSize, 1e300);
  ExpectSameState(outcome.Before, State());

  // A left press that far out reaches the picture only while another button holds the pointer
  // there; its point is refused the same way.
  const testkit::TBoxWatcher boxes;
  const testkit::TPopupWatcher menus("");  // the right button's menu, left unused
  Press(MainForm->Image1, TMouseButton::mbRight, 0, 399);
  Press(MainForm->Image1, TMouseButton::mbLeft, 39999, 399);
  Release(MainForm->Image1, TMouseButton::mbLeft, 39999, 399);
  Release(MainForm->Image1, TMouseButton::mbRight, 0, 399);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].Text, "Floating point overflow.");
  ExpectSameState(outcome.Before, State());

  const double side = MainForm->RegionSize;
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(MainForm->RegionSize, side);
  EXPECT_EQ(EditTexts(), RenderedTexts());
}

// Away from 0 the corners lose their last bits as the region shrinks: the columns of a picture
// merge into blocks and at last the one-column selection in the middle has the side 0, which
// draws nothing.
TEST_F(DeepZoomTest, SelectionWhoseSideRoundsToNothingDrawsNothing) {
  testkit::TypeText(MainForm->Edit3, LimitText);
  ClickReset();
  int levels = 0;
  for (;; ++levels) {
    ASSERT_LT(levels, 20) << "the side never rounded to nothing";
    Press(MainForm->Image1, TMouseButton::mbLeft, 200, 200);
    Release(MainForm->Image1, TMouseButton::mbLeft, 201, 200);
    if (MainForm->NewRegionSize == 0.0) break;
    testkit::Click(MainForm->Zoom);
    ASSERT_EQ(PixelsDifferingFromCore(Shown(), Limit, 3), 0) << "at level " << levels;
  }
  EXPECT_GT(levels, 3);
  EXPECT_EQ(MainForm->Edit1->Text(), MainForm->Edit4->Text());

  const TWindowState before = State();
  const testkit::TBoxWatcher boxes;
  testkit::Click(MainForm->Zoom);
  EXPECT_TRUE(boxes.Boxes().empty());
  ExpectSameState(before, State());
  EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
  EXPECT_EQ(MainForm->Shape1->Width(), 1);
}
