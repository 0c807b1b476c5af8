// A view copied as text and pasted back: Ctrl+C and Ctrl+V outside the edit boxes, and the
// picture's right-click menu.
#include <optional>
#include <string>
#include <vector>

#include "core/view_command.h"
#include "tests/support/main_form_fixture.h"

namespace {
// Each test drives MainForm through testkit input and compares the result with a snapshot from
// Shown, so a paste, or a paste that fails, is checked against the exact view it should leave.
class ViewClipboardTest : public MainFormTest {
 protected:
  // Unlike the history test's snapshot, this one holds every pixel, so a render that changed the
  // picture is caught even when the region and the texts match.
  struct TShown {
    TRegion Region;
    std::int32_t Limit;
    std::vector<std::string> Edits;
    std::string LimitText;
    std::vector<TColor> Pixels;
  };
  TShown Shown() const {
    return {{MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize},
            MainForm->IterLimit,
            EditTexts(),
            MainForm->Edit3->Text(),
            testkit::BitmapOf(MainForm->Image1).Pixels};
  }
  // The pixels are compared with EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print
  // both whole pixel vectors.
  static void ExpectSame(const TShown& A, const TShown& B) {
    EXPECT_EQ(A.Region.X, B.Region.X);
    EXPECT_EQ(A.Region.Y, B.Region.Y);
    EXPECT_EQ(A.Region.Size, B.Region.Size);
    EXPECT_EQ(A.Limit, B.Limit);
    EXPECT_EQ(A.Edits, B.Edits);
    EXPECT_EQ(A.LimitText, B.LimitText);
    EXPECT_TRUE(A.Pixels == B.Pixels);
  }
  // Selects the square from column Left to Right at row Top and zooms into it.
  static void ZoomInto(int Left, int Top, int Right) {
    testkit::Press(MainForm->Image1, TMouseButton::mbLeft, Left, Top);
    testkit::Move(MainForm->Image1, Right, Top);
    testkit::Release(MainForm->Image1, TMouseButton::mbLeft, Right, Top);
    // No status is asserted here; each test checks what it needs after the zoom.
    testkit::Click(MainForm->Zoom);
  }
};

TEST_F(ViewClipboardTest, CtrlCCopiesTheShownViewAndCtrlVShowsItAgainExactly) {
  // The limit is typed before Reset, so both the default view and the zoom render with 300, and
  // the copied command must carry that limit.
  testkit::TypeText(MainForm->Edit3, "300");
  ClickReset();
  ZoomInto(137, 211, 151);  // a side whose 15-digit texts do not read back to the same double
  const TShown zoomed = Shown();
  testkit::KeyCtrl(MainForm->Zoom, 'C');
  const std::string copied = testkit::ClipboardText();
  // The copied text must equal the command built from the form's exact doubles, not from the edit
  // texts, which the side chosen above would not round-trip.
  EXPECT_EQ(copied, ViewCommand({MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize}, 300));

  ClickReset();
  // A different limit in the box after a new Reset means the paste must restore 300 from the
  // clipboard text itself.
  testkit::TypeText(MainForm->Edit3, "1000");
  testkit::KeyCtrl(MainForm->Reset, 'V');
  // LimitText is part of the snapshot, so the paste also writes "300" back into Edit3.
  ExpectSame(Shown(), zoomed);
  EXPECT_EQ(PixelsDifferingFromCore(zoomed.Region, 300), 0);
  // The pasted view is the next page of the history: Back goes to the default region.
  testkit::KeyAltLeft(MainForm->Reset);
  EXPECT_EQ(MainForm->RegionSize, DefaultRegion.Size);
  // 300, not the 1000 typed later: the page that Back shows keeps the limit it was rendered with.
  EXPECT_EQ(MainForm->IterLimit, 300);
}

// Each case pastes over the one before it; text without a limit keeps the box's 1000, and a given
// limit ($C8 is 200, 0x64 is 100) goes into the box exactly as written.
TEST_F(ViewClipboardTest, PlainNumbersPasteWithTheirLimitOrTheBoxs) {
  ClickReset();
  struct Case {
    const char* Text;
    TRegion Region;
    std::int32_t Limit;
    const char* LimitText;
  };
  const Case cases[] = {
      {"-1.5, 0, 1", {-1.5, 0, 1}, 1000, "1000"},
      {"-0.75 0.0625 0.125 $C8", {-0.75, 0.0625, 0.125}, 200, "$C8"},
      {"  ostrilo --view -0.75 0.0625 0.125 --limit 0x64\n", {-0.75, 0.0625, 0.125}, 100, "0x64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    testkit::SetClipboardText(c.Text);
    testkit::KeyCtrl(MainForm->Reset, 'V');
    EXPECT_EQ(MainForm->RegionX, c.Region.X);
    EXPECT_EQ(MainForm->RegionY, c.Region.Y);
    EXPECT_EQ(MainForm->RegionSize, c.Region.Size);
    EXPECT_EQ(MainForm->IterLimit, c.Limit);
    EXPECT_EQ(MainForm->Edit3->Text(), c.LimitText);
    EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
    EXPECT_EQ(PixelsDifferingFromCore(c.Region, c.Limit, 7), 0);
  }
}

// Every bad text must raise exactly one message box with the expected text and leave the region,
// limit, texts and pixels as they were.
TEST_F(ViewClipboardTest, ABadPasteShowsWhatWasExpectedAndChangesNothing) {
  ClickReset();
  ZoomInto(100, 100, 200);
  const TShown before = Shown();
  struct Case {
    std::string Text;
    std::string Message;
  };
  // Empty text, only two numbers and the overlong digit run show just the general expectation; one
  // bad field adds a line naming it, and a bad limit shows only the integer conversion's own
  // message.
  const Case cases[] = {
      {"", PastedViewExpected},
      {"the seahorse valley", std::string(PastedViewExpected) + "\nX: 'the' is not a number."},
      {"-0.75 0.0625", PastedViewExpected},
      {"-0.75 0.0625 0", std::string(PastedViewExpected) + "\nSIDE: '0' is not greater than 0."},
      {"-0.75 inf 0.125", std::string(PastedViewExpected) + "\nY: 'inf' is not a finite number."},
      {std::string(100000, '7'), PastedViewExpected},
      {"-0.75 0.0625 0.125 1e3", "'1e3' is not a valid integer value."},
      {"0 0 1e-310", std::string(PastedViewExpected) +
                         "\nSIDE: '1e-310' is too small: its magnification 4 / SIDE overflows."},
  };
  for (const Case& c : cases) {
    // Only the first 40 characters go into the trace, so the 100000-character case does not flood
    // the failure output.
    SCOPED_TRACE(c.Text.substr(0, 40));
    testkit::SetClipboardText(c.Text);
    // A fresh watcher for each case, so Boxes holds only the box that this paste raised.
    const testkit::TBoxWatcher boxes;
    testkit::KeyCtrl(MainForm->Zoom, 'V');
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, c.Message);
    ExpectSame(Shown(), before);
  }
  // Nor did the history change: Back goes to the default region, then nowhere.
  testkit::KeyAltLeft(MainForm->Zoom);
  EXPECT_EQ(MainForm->RegionSize, DefaultRegion.Size);
  // Forward returns to the zoomed view unchanged, so the failed pastes added no page between the
  // two.
  testkit::KeyAltRight(MainForm->Zoom);
  ExpectSame(Shown(), before);
}

TEST_F(ViewClipboardTest, InAnEditBoxCtrlCAndCtrlVKeepTheirOwnMeaning) {
  ClickReset();
  testkit::SetClipboardText("-1.5 0 1");
  testkit::TypeText(MainForm->Edit3, "");
  MainForm->Edit3->SetFocus();
  testkit::KeyCtrl(MainForm->Edit3, 'V');  // pasted into the box, not rendered
  EXPECT_EQ(MainForm->Edit3->Text(), "-1.5 0 1");
  EXPECT_EQ(MainForm->RegionSize, DefaultRegion.Size);
  // Select-all then Ctrl+C in a focused box copies its text, "-2.5", and not the view command.
  MainForm->Edit1->SetFocus();
  testkit::KeyCtrl(MainForm->Edit1, 'A');
  testkit::KeyCtrl(MainForm->Edit1, 'C');
  EXPECT_EQ(testkit::ClipboardText(), "-2.5");
}

TEST_F(ViewClipboardTest, ThePicturesMenuCopiesAndPastes) {
  {
    // Before the first render there is no view to copy.
    const testkit::TPopupWatcher menu("");
    testkit::Press(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    testkit::Release(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    ASSERT_EQ(menu.Menus().size(), 1u);
    EXPECT_EQ(menu.Menus()[0], (std::vector<std::string>{"Copy view (disabled)", "Paste view"}));
  }
  ClickReset();
  {
    // Naming an entry makes the watcher choose it when the menu opens; the clipboard text checked
    // below shows the choice took effect.
    const testkit::TPopupWatcher menu("Copy view");
    testkit::Press(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    testkit::Release(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    ASSERT_EQ(menu.Menus().size(), 1u);
  }
  // The default region, -2.5 -2 with side 4, and the default limit, as one command line.
  EXPECT_EQ(testkit::ClipboardText(), "ostrilo --view -2.5 -2 4 --limit 1000");
  testkit::SetClipboardText("-1.5 0 1");
  {
    const testkit::TPopupWatcher menu("Paste view");
    testkit::Press(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    testkit::Release(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    ASSERT_EQ(menu.Menus().size(), 1u);
  }
  EXPECT_EQ(MainForm->RegionX, -1.5);
  EXPECT_EQ(MainForm->RegionSize, 1.0);
  EXPECT_EQ(PixelsDifferingFromCore({-1.5, 0, 1}, 1000, 5), 0);
}
}  // namespace
