// Escape stopping a render, and going back and forward through the views shown in this run.
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"

namespace {
// A limit at which a render of the default region would run for hours: the edge of the main
// cardioid neither escapes nor settles.
const char* const EndlessLimit = "2147483647";

class StopAndHistoryTest : public MainFormTest {
 protected:
  // Drags a square from column Left to column Right at row Top.
  static void Select(int Left, int Top, int Right) {
    testkit::Press(MainForm->Image1, TMouseButton::mbLeft, Left, Top);
    testkit::Move(MainForm->Image1, Right, Top);
    testkit::Release(MainForm->Image1, TMouseButton::mbLeft, Right, Top);
  }
  // Selects a square and zooms into it.
  static void ZoomInto(int Left, int Top, int Right) {
    Select(Left, Top, Right);
    testkit::Click(MainForm->Zoom);
    ASSERT_EQ(MainForm->STS->Caption(), "Completed.");
  }

  struct TShown {
    TRegion Region;
    std::int32_t Limit;
    std::vector<std::string> Edits;
    std::string LimitText;
  };
  TShown Shown() const {
    return {{MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize},
            MainForm->IterLimit,
            EditTexts(),
            MainForm->Edit3->Text()};
  }
  // The window shows View exactly: its region, limit, texts and every pixel.
  void ExpectShowing(const TShown& View) const {
    const TShown now = Shown();
    EXPECT_EQ(now.Region.X, View.Region.X);
    EXPECT_EQ(now.Region.Y, View.Region.Y);
    EXPECT_EQ(now.Region.Size, View.Region.Size);
    EXPECT_EQ(now.Limit, View.Limit);
    EXPECT_EQ(now.Edits, View.Edits);
    EXPECT_EQ(now.LimitText, View.LimitText);
    EXPECT_EQ(MainForm->NewRegionSize, View.Region.Size) << "Zoom would not render it again";
    EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
    EXPECT_EQ(PixelsDifferingFromCore(View.Region, View.Limit), 0);
  }
};

TEST_F(StopAndHistoryTest, EscapeStopsARenderAndTheWindowWorksOn) {
  testkit::TypeText(MainForm->Edit3, EndlessLimit);
  testkit::Later([] { testkit::KeyEscape(MainForm->Edit3); });
  ClickReset();
  EXPECT_EQ(MainForm->STS->Caption(), "Stopped.");
  EXPECT_EQ(ButtonStates(), std::vector<bool>(5, true));
  EXPECT_TRUE(MainForm->CanSelect());
  EXPECT_EQ(MainForm->IterLimit, 2147483647);
  EXPECT_EQ(MainForm->RegionSize, 4.0);
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-2.5", "-2", "1.5", "2", "1"}));

  // The columns drawn are the exact picture's; the rest still show what they showed before.
  // The render stops at its first pass of the event loop, long before column 50 (x = -2), where
  // orbits on the real axis neither escape nor settle and a straightforward check would take
  // hours.
  const testkit::TPicture shown = testkit::BitmapOf(MainForm->Image1);
  int drawn = 0;
  while (drawn < PictureSize && shown.At(drawn, 0) != clBlack) ++drawn;
  ASSERT_LT(drawn, 50) << "the render was not stopped at once";
  for (int c = 0; c < PictureSize; ++c) {
    const double x = PlaneX(DefaultRegion, c);
    for (int r = 0; r < PictureSize; ++r) {
      const TColor wanted =
          c < drawn ? PixelColour(x, PlaneY(DefaultRegion, r), 2147483647) : clBlack;
      ASSERT_EQ(shown.At(c, r), wanted) << "column " << c << " row " << r;
    }
  }

  // Zoom without a new selection renders the same square again.
  testkit::TypeText(MainForm->Edit3, "1000");
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
  EXPECT_EQ(PixelsDifferingFromCore(DefaultRegion, 1000), 0);
}

TEST_F(StopAndHistoryTest, EscapeOutsideARenderChangesNothing) {
  ClickReset();
  testkit::KeyEscape(MainForm->Reset);
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
}

TEST_F(StopAndHistoryTest, BackAndForwardShowTheViewsOfThisRun) {
  ClickReset();
  const TShown first = Shown();
  ZoomInto(100, 100, 200);
  const TShown second = Shown();
  testkit::TypeText(MainForm->Edit3, "3000");
  ZoomInto(150, 150, 250);
  const TShown third = Shown();
  ASSERT_EQ(third.Limit, 3000);

  testkit::KeyAltLeft(MainForm->Reset);
  ExpectShowing(second);
  testkit::SideButton(MainForm->Image1, false);  // the mouse's Back button
  ExpectShowing(first);
  testkit::KeyAltLeft(MainForm->Edit3);  // at the start nothing happens
  ExpectShowing(first);
  testkit::KeyAltRight(MainForm->Edit1);
  ExpectShowing(second);
  testkit::SideButton(MainForm->Image1, true);
  ExpectShowing(third);
  testkit::KeyAltRight(MainForm->Zoom);  // at the end nothing happens
  ExpectShowing(third);

  // A new view after going back drops the views ahead of it.
  testkit::KeyAltLeft(MainForm->Reset);
  testkit::KeyAltLeft(MainForm->Reset);
  ExpectShowing(first);
  ZoomInto(300, 20, 330);
  const TShown other = Shown();
  testkit::KeyAltRight(MainForm->Reset);
  ExpectShowing(other);
  testkit::KeyAltLeft(MainForm->Reset);
  ExpectShowing(first);
}

TEST_F(StopAndHistoryTest, AStoppedRenderIsAViewToComeBackTo) {
  ClickReset();
  const TShown first = Shown();
  testkit::TypeText(MainForm->Edit3, EndlessLimit);
  Select(100, 100, 140);
  testkit::Later([] { testkit::KeyEscape(MainForm->Reset); });
  testkit::Click(MainForm->Zoom);
  ASSERT_EQ(MainForm->STS->Caption(), "Stopped.");
  testkit::KeyAltLeft(MainForm->Reset);
  ExpectShowing(first);
}
}  // namespace
