// The About box: its layout, the ways it closes and its place on the screen.
#include "tests/support/main_form_fixture.h"

namespace {
// Shows the box modally, runs Action inside its modal loop, and returns how it closed.
TModalResult ShowWith(std::function<void()> Action) {
  // The action is registered before ShowModal enters its loop, so it runs inside that loop; every
  // caller's action ends by closing the box so that ShowModal returns a result.
  testkit::WhenShown(AboutBox, std::move(Action));
  return AboutBox->ShowModal();
}
}  // namespace

TEST_F(MainFormTest, AboutBoxLayout) {
  EXPECT_EQ(AboutBox->ClientWidth(), 347);
  EXPECT_EQ(AboutBox->ClientHeight(), 213);
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
  EXPECT_EQ(testkit::ShownText(AboutBox->OKButton), "Super  Cool !");
  EXPECT_EQ(AboutBox->OKButton->Left(), 7);
  EXPECT_EQ(AboutBox->OKButton->Top(), 180);
  EXPECT_EQ(AboutBox->OKButton->Width(), 330);
  EXPECT_EQ(AboutBox->Version->Width(), 313);
  EXPECT_EQ(AboutBox->Version->Height(), 89);
  // rfind with position 0 returns 0 only when the text starts with this prefix, so only the
  // opening of the version text is pinned.
  EXPECT_EQ(testkit::ShownText(AboutBox->Version).rfind("    Ostrilo：本程序演示了", 0), 0u);

  const testkit::TPicture logo = testkit::BitmapOf(AboutBox->ProgramIcon);
  ASSERT_EQ(logo.Width, 210);
  ASSERT_EQ(logo.Height, 60);
  // Pixel (0, 59) is the bottom-left corner of the 210 by 60 logo.
  EXPECT_EQ(logo.At(0, 59), clBlack);  // the transparent colour is the ground's black
}

TEST_F(MainFormTest, EnterClosesTheBoxAndEscapeDoesNot) {
  const TModalResult result = ShowWith([] {
    EXPECT_TRUE(AboutBox->OKButton->Focused());
    EXPECT_FALSE(testkit::FormEnabledForInput(MainForm));
    // Events are processed after Escape before the visibility check, so a close that Escape queued
    // would also be caught.
    testkit::KeyEscape(AboutBox->OKButton);
    testkit::ProcessEvents();
    EXPECT_TRUE(testkit::FormVisible(AboutBox));
    testkit::KeyEnter(AboutBox->OKButton);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
  EXPECT_TRUE(testkit::FormEnabledForInput(MainForm));
}

TEST_F(MainFormTest, ButtonAndCloseBoxCloseTheBox) {
  EXPECT_EQ(ShowWith([] { testkit::Click(AboutBox->OKButton); }), mrOk);
  // The close box gives mrCancel rather than mrOk, and must close only the box, not end the
  // application.
  EXPECT_EQ(ShowWith([] { testkit::CloseBox(AboutBox); }), mrCancel);
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
  EXPECT_FALSE(Application->Terminated());
}

// The status caption staying empty shows that the click on Reset never reached the main window
// while the box was open.
TEST_F(MainFormTest, AboutButtonShowsTheBoxAndClicksOnTheMainWindowWaitMeanwhile) {
  bool shown = false;
  testkit::WhenShown(AboutBox, [&] {
    shown = true;
    testkit::Click(MainForm->Reset);  // refused while the box is open
    EXPECT_EQ(MainForm->STS->Caption(), "");
    testkit::KeyEnter(AboutBox->OKButton);
  });
  testkit::Click(MainForm->About);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
}

TEST_F(MainFormTest, BoxIsCentredFirstAndReappearsWhereItWasLeft) {
  int firstLeft = 0, firstTop = 0;
  ShowWith([&] {
    firstLeft = testkit::FormLeft(AboutBox);
    firstTop = testkit::FormTop(AboutBox);
    testkit::MoveForm(AboutBox, 20, 30);
    testkit::KeyEnter(AboutBox->OKButton);
  });
  // The centring offsets are (599 - 347) / 2 = 126 across and (407 - 213) / 2 = 97 down; the
  // vertical one may be 1 off to allow for rounding.
  EXPECT_EQ(firstLeft, testkit::FormLeft(MainForm) + (599 - 347) / 2);
  EXPECT_NEAR(firstTop, testkit::FormTop(MainForm) + (407 - 213) / 2, 1);
  // The second showing must open at 20, 30, where the first was moved, rather than being centred
  // again.
  ShowWith([&] {
    EXPECT_EQ(testkit::FormLeft(AboutBox), 20);
    EXPECT_EQ(testkit::FormTop(AboutBox), 30);
    testkit::KeyEnter(AboutBox->OKButton);
  });
}
