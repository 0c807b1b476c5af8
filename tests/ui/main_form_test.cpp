// The main window's start state, the render command and leaving the program.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"

using testkit::TBoxRecord;

TEST_F(MainFormTest, StartsBlackWithOnlyResetAboutAndExitEnabled) {
  EXPECT_EQ(MainForm->ClientWidth(), 599);
  EXPECT_EQ(MainForm->ClientHeight(), 407);
  // Zoom and Save stay disabled until a render has ended; EditTexts covers Edit1, Edit2, Edit4,
  // Edit5 and Edit6, so Edit3's default limit is checked on its own.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{true, false, false, true, true}));
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_EQ(MainForm->Edit3->Text(), "1000");
  EXPECT_EQ(MainForm->STS->Caption(), "");
  EXPECT_FALSE(MainForm->CanSelect());
  EXPECT_FALSE(MainForm->Dragging);
  EXPECT_TRUE(MainForm->Reset->Focused());

  // The picture is 400 by 400 and sits 4 pixels in from the client's corner, inside the 599 by 407
  // client area.
  const testkit::TPicture picture = testkit::BitmapOf(MainForm->Image1);
  ASSERT_EQ(picture.Width, 400);
  ASSERT_EQ(picture.Height, 400);
  for (TColor c : picture.Pixels) ASSERT_EQ(c, clBlack);

  // Before any render the band is a 1 by 1 dot at the window's origin; a finished render moves it
  // to the picture's corner at 4, 4.
  EXPECT_EQ(MainForm->Shape1->Left(), 0);
  EXPECT_EQ(MainForm->Shape1->Top(), 0);
  EXPECT_EQ(MainForm->Shape1->Width(), 1);
  EXPECT_EQ(MainForm->Shape1->Height(), 1);
}

TEST_F(MainFormTest, LayoutPlacesControlsWithTheirTextsAndHints) {
  struct TCase {
    TControl* Control;
    int Left, Top, Width, Height;
    std::string Text, Hint;
  };
  TMainForm* f = MainForm;
  const TCase cases[] = {
      {f->Image1, 4, 4, 400, 400, "", "按住左键拖动鼠标选中放大区"},
      {f->Edit1, 428, 32, 161, 21, "", ""},
      {f->Edit2, 428, 60, 161, 21, "", ""},
      {f->Edit3, 488, 164, 101, 21, "1000", ""},
      {f->Edit4, 428, 108, 161, 21, "", ""},
      {f->Edit5, 428, 136, 161, 21, "", ""},
      {f->Edit6, 412, 260, 177, 21, "", ""},
      {f->Reset, 412, 296, 57, 21, "Reset", "恢复原始图形"},
      {f->Zoom, 472, 296, 57, 21, "Zoom", "放大选定区域"},
      {f->Save, 532, 296, 57, 21, "Save", "保存图片到磁盘"},
      {f->About, 416, 328, 81, 25, "About", ""},
      {f->Exit, 504, 328, 81, 25, "Exit", ""},
      {f->STS, 408, 384, 185, 16, "", ""},
      {f->Label4, 412, 192, 185, 41, "次数越大，细节越多，但速度越慢，推荐值  1000", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Control->Left(), c.Left);
    EXPECT_EQ(c.Control->Top(), c.Top);
    EXPECT_EQ(c.Control->Width(), c.Width);
    EXPECT_EQ(c.Control->Height(), c.Height);
    // ShownText reads what the control paints and ToolTip its hint, so a wrong caption or hint
    // fails here even when the layout is right.
    EXPECT_EQ(testkit::ShownText(c.Control), c.Text);
    EXPECT_EQ(testkit::ToolTip(c.Control), c.Hint);
  }
  const std::pair<TLabel*, std::string> captions[] = {
      {f->Label1, "左下角坐标"}, {f->Label2, "右上角坐标"}, {f->Label3, "迭代次数："},
      {f->Label5, "X="},         {f->Label6, "Y="},         {f->Label7, "X="},
      {f->Label8, "Y="},         {f->Label9, "放大倍数："},
  };
  for (const auto& [label, caption] : captions) EXPECT_EQ(testkit::ShownText(label), caption);
}

TEST_F(MainFormTest, TabVisitsTheEnabledWindowedControlsInTabOrder) {
  // Disabled buttons take no focus, so without a render first Tab would skip Zoom and Save and the
  // order below would not hold.
  ClickReset();  // enables every button
  TMainForm* f = MainForm;
  const std::vector<TControl*> order = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Reset,
                                        f->Zoom,  f->Save,  f->Edit6, f->About, f->Exit};
  f->Edit1->SetFocus();
  for (std::size_t i = 1; i < order.size(); ++i) {
    // Each step tabs from the control that should hold the focus; FocusedAmong then reports which
    // of the listed controls has it.
    testkit::KeyTab(order[i - 1]);
    EXPECT_EQ(testkit::FocusedAmong(order), order[i]) << "after tab " << i;
  }
}

TEST_F(MainFormTest, ResetRendersTheDefaultRegionColumnByColumn) {
  // The recorder is made before the click so that every caption painted during the render is
  // caught.
  const testkit::TPaintedTexts status(MainForm->STS);
  ClickReset();

  // The default square has its left-bottom corner at -2.5, -2 and a side of 4, so its right-top
  // corner is -2.5 + 4 = 1.5 and -2 + 4 = 2, and its magnification is 4 / 4 = 1.
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-2.5", "-2", "1.5", "2", "1"}));
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(5, true)));
  EXPECT_TRUE(MainForm->CanSelect());
  EXPECT_EQ(MainForm->IterLimit, 1000);

  // Each caption is painted by the update after the next column, so the last one,
  // "Running...399/400", gives way to "Completed." before it is ever painted.
  std::vector<std::string> expected;
  // Captions count the columns from 0, so with 400 columns the last one painted is
  // "Running...398/400".
  for (int c = 0; c < 399; ++c) expected.push_back("Running..." + std::to_string(c) + "/400");
  expected.push_back("Completed.");
  // The empty status line may be painted once more before the first column.
  std::vector<std::string> painted = status.Texts();
  // At most one leading empty caption is dropped; any other empty caption makes the comparison
  // below fail.
  if (!painted.empty() && painted.front().empty()) painted.erase(painted.begin());
  ASSERT_EQ(painted.size(), expected.size()) << "last painted: " << painted.back();
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(painted[i], expected[i]);

  EXPECT_EQ(MainForm->Shape1->Left(), 4);
  EXPECT_EQ(MainForm->Shape1->Top(), 4);
  EXPECT_EQ(MainForm->Shape1->Width(), 1);
  EXPECT_EQ(MainForm->Shape1->Height(), 1);
  // Zero means the picture matches the core's colours for the default square at limit 1000.
  EXPECT_EQ(PixelsDifferingFromCore(DefaultRegion, 1000), 0);
  EXPECT_TRUE(MainForm->Reset->Focused());  // the focus comes back to the button pressed
}

TEST_F(MainFormTest, AnErrorBoxWithALongEchoedTextFitsOnTheScreen) {
  // Digits give the box no place to wrap: the echoed text is shortened in its middle instead.
  const std::string digits(400, '7');
  // 400 digits are far beyond the 32-bit range, so the limit is refused and the box echoes the
  // whole text.
  testkit::TypeText(MainForm->Edit3, digits);
  const testkit::TBoxWatcher boxes;
  testkit::Click(MainForm->Reset);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const TBoxRecord& box = boxes.Boxes()[0];
  EXPECT_LE(box.Width, box.ScreenWidth);
  // The full message would be 433 characters; a box text shorter than the 400 digits alone shows
  // that the middle was cut.
  EXPECT_LT(box.Text.size(), digits.size());
  // rfind at position 0 is a starts-with check: the echo keeps its opening quote and the first
  // digits.
  EXPECT_EQ(box.Text.rfind("'7777777777", 0), 0u) << box.Text;
  EXPECT_NE(box.Text.find("7777777777' is not a valid integer value."), std::string::npos)
      << box.Text;
}

TEST_F(MainFormTest, ZoomWithoutSelectionRedrawsTheRegionWithTheNewLimit) {
  ClickReset();
  // "$14" is hexadecimal: 1 × 16 + 4 = 20.
  testkit::TypeText(MainForm->Edit3, "$14");
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->IterLimit, 20);
  // With nothing selected, the pending region is still the default square that Reset drew, so the
  // corner texts stay the same.
  EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-2.5", "-2", "1.5", "2", "1"}));
  EXPECT_EQ(PixelsDifferingFromCore(DefaultRegion, 20), 0);

  testkit::TypeText(MainForm->Edit3, "0");
  testkit::Click(MainForm->Zoom);
  // With a limit of 0 every pixel of the render is expected to be black.
  for (TColor c : testkit::BitmapOf(MainForm->Image1).Pixels) ASSERT_EQ(c, clBlack);
}

// Every way into a render ends as a Zoom does, whatever was selected before it: the view drawn is
// also the pending one (so that Zoom would draw it again), its limit is in the box, the band is a
// dot on the picture's corner, the buttons are enabled and a drag may begin.
TEST_F(MainFormTest, EveryWayIntoARenderEndsAsAZoomDoes) {
  struct Case {
    const char* Way;
    std::function<void()> Enter;
    TRegion Region;
    std::int32_t Limit;
    const char* LimitText;
  };
  // Dragging from 100 to 125 at row 150 over the default square, where a pixel is 4 / 400 = 0.01:
  // X = -2.5 + 100 × 0.01 = -1.5, side = 25 × 0.01 = 0.25, anchor Y = 2 - 150 × 0.01 = 0.5, bottom
  // = 0.5 - 0.25 = 0.25.
  const TRegion chosen{-1.5, 0.25, 0.25};  // the square the drag before Zoom selects
  const TRegion pasted{-0.75, 0.0625, 0.125};
  const TRegion opened{-1.5, 0, 1};  // as ostrilo --view opens it
  const Case cases[] = {
      {"Reset", [] { testkit::Click(MainForm->Reset); }, DefaultRegion, 1000, "1000"},
      {"Zoom", [] { testkit::Click(MainForm->Zoom); }, chosen, 1000, "1000"},
      {"a paste",
       [] {
         // The pasted text holds X, Y, side and a limit, where $C8 = 12 × 16 + 8 = 200; the typed
         // form "$C8" is kept in the box, while Forward below writes the same limit as "200".
         testkit::SetClipboardText("-0.75 0.0625 0.125 $C8");
         testkit::KeyCtrl(MainForm->Reset, 'V');
       },
       pasted, 200, "$C8"},
      {"Back", [] { testkit::KeyAltLeft(MainForm->Reset); }, chosen, 1000, "1000"},
      {"Forward", [] { testkit::KeyAltRight(MainForm->Reset); }, pasted, 200, "200"},
      {"--view", [&] { MainForm->OpenView(opened, "300"); }, opened, 300, "300"},
  };
  // The cases depend on their order: Zoom needs Reset's render, Back returns from the paste to the
  // Zoomed square, and Forward returns to the paste.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Way);
    // Before the first render no drag is possible, so Reset runs with nothing selected; each later
    // case first selects a square that its render must replace.
    if (MainForm->CanSelect()) {
      // A selection, over the default region the one Zoom renders next, elsewhere another.
      testkit::Press(MainForm->Image1, TMouseButton::mbLeft, 100, 150);
      testkit::Move(MainForm->Image1, 125, 150);
      testkit::Release(MainForm->Image1, TMouseButton::mbLeft, 125, 150);
    }
    c.Enter();
    EXPECT_EQ(MainForm->RegionX, c.Region.X);
    EXPECT_EQ(MainForm->RegionY, c.Region.Y);
    EXPECT_EQ(MainForm->RegionSize, c.Region.Size);
    EXPECT_EQ(MainForm->IterLimit, c.Limit);
    EXPECT_EQ(MainForm->Edit3->Text(), c.LimitText);
    // The pending region equals the drawn one, so a following Zoom would draw the same view again.
    EXPECT_EQ(MainForm->NewRegionX, c.Region.X);
    EXPECT_EQ(MainForm->NewRegionY, c.Region.Y);
    EXPECT_EQ(MainForm->NewRegionSize, c.Region.Size);
    EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
    EXPECT_EQ(ButtonStates(), (std::vector<bool>(5, true)));
    EXPECT_TRUE(MainForm->CanSelect());
    EXPECT_FALSE(MainForm->Dragging);
    EXPECT_EQ(MainForm->Shape1->Left(), 4);
    EXPECT_EQ(MainForm->Shape1->Top(), 4);
    EXPECT_EQ(MainForm->Shape1->Width(), 1);
    EXPECT_EQ(MainForm->Shape1->Height(), 1);
    EXPECT_EQ(PixelsDifferingFromCore(c.Region, c.Limit, 9), 0);
  }
}

TEST_F(MainFormTest, BadLimitShowsTheErrorBoxAndLeavesTheWindowAsItWas) {
  ClickReset();
  testkit::TypeText(MainForm->Edit3, "40");
  testkit::Click(MainForm->Zoom);
  const testkit::TPicture before = testkit::BitmapOf(MainForm->Image1);

  // A trailing space is refused although leading spaces are read, and an empty text is refused
  // too.
  for (const char* bad : {"abc", "1000 ", "1e3", ""}) {
    SCOPED_TRACE(bad);
    testkit::TypeText(MainForm->Edit3, bad);
    const testkit::TBoxWatcher boxes;
    testkit::Click(MainForm->Zoom);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const TBoxRecord& box = boxes.Boxes()[0];
    // The box echoes the text exactly as typed, between single quotes.
    EXPECT_EQ(box.Text, std::string("'").append(bad).append("' is not a valid integer value."));
    EXPECT_EQ(box.Caption, Application->Title());
    EXPECT_TRUE(box.StopIcon);
    EXPECT_EQ(box.ButtonCount, 1);

    EXPECT_EQ(MainForm->IterLimit, 40);
    EXPECT_EQ(EditTexts(), (std::vector<std::string>{"-2.5", "-2", "1.5", "2", "1"}));
    EXPECT_EQ(ButtonStates(), (std::vector<bool>(5, true)));
    EXPECT_TRUE(MainForm->CanSelect());
    // A refused limit must not redraw: the picture stays the one rendered with limit 40.
    EXPECT_EQ(testkit::BitmapOf(MainForm->Image1).Pixels, before.Pixels);
  }

  // After the refusals a valid limit renders again and ends normally.
  testkit::TypeText(MainForm->Edit3, "30");
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->IterLimit, 30);
  EXPECT_EQ(MainForm->STS->Caption(), "Completed.");
}

// Reset makes the default square pending before its render reads the limit: a refused Reset
// leaves it pending, and the next Zoom renders it.
TEST_F(MainFormTest, ARefusedResetLeavesTheDefaultSquarePending) {
  ClickReset();
  testkit::Press(MainForm->Image1, TMouseButton::mbLeft, 100, 150);
  testkit::Move(MainForm->Image1, 125, 150);
  testkit::Release(MainForm->Image1, TMouseButton::mbLeft, 125, 150);
  // The drag selects the 0.25 square worked out for "chosen" in the test above.
  ASSERT_EQ(MainForm->NewRegionSize, 0.25);
  testkit::TypeText(MainForm->Edit3, "abc");
  const testkit::TBoxWatcher boxes;
  testkit::Click(MainForm->Reset);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // Reset has already made the default square pending by the time the limit is refused, so the
  // earlier selection is lost.
  EXPECT_EQ(MainForm->NewRegionX, DefaultRegion.X);
  EXPECT_EQ(MainForm->NewRegionY, DefaultRegion.Y);
  EXPECT_EQ(MainForm->NewRegionSize, DefaultRegion.Size);

  testkit::TypeText(MainForm->Edit3, "40");
  // A plain Zoom now draws the default square, not the square dragged before the refused Reset.
  testkit::Click(MainForm->Zoom);
  EXPECT_EQ(MainForm->RegionSize, DefaultRegion.Size);
  EXPECT_EQ(PixelsDifferingFromCore(DefaultRegion, 40, 9), 0);
}

TEST_F(MainFormTest, ErrorBoxTitleIsTheProgramFileName) {
  // The test program's own file name stands in for the program's.
  EXPECT_EQ(Application->Title(), "main_form_test");
}

// Exit is the last action here, since an ended event loop cannot be used again.
TEST_F(MainFormTest, ExitEndsTheEventLoop) {
  EXPECT_FALSE(Application->Terminated());
  testkit::Click(MainForm->Exit);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(testkit::FormVisible(MainForm));
}
