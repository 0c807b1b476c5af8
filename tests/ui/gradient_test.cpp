// The blue-to-black background of both windows, read back from what the windows paint.
#include <set>

#include "tests/support/main_form_fixture.h"
#include "ui/gradient.h"

namespace {
struct TRowCase {
  bool AboutBox;
  int Row;
  int Red, Green, Blue;
};

// Rows read at x = 1, left of the picture in the main window and of the panel in the About box.
const TRowCase TellingRows[] = {
    {false, 0, 25, 12, 255}, {false, 1, 25, 12, 254}, {false, 203, 12, 6, 127},
    {false, 405, 0, 0, 1},   {false, 406, 0, 0, 0},   {true, 0, 25, 12, 255},
    {true, 1, 25, 12, 253},  {true, 106, 12, 6, 128}, {true, 212, 0, 0, 1},
};
}  // namespace

TEST_F(MainFormTest, TellingRowsOfBothWindows) {
  const testkit::TPicture main = testkit::Grab(MainForm);
  const testkit::TPicture about = testkit::Grab(AboutBox);
  ASSERT_EQ(main.Height, 407);
  ASSERT_EQ(about.Height, 213);
  for (const TRowCase& c : TellingRows) {
    SCOPED_TRACE(c.Row);
    const testkit::TPicture& p = c.AboutBox ? about : main;
    EXPECT_EQ(p.At(1, c.Row), RGB(c.Red, c.Green, c.Blue));
    EXPECT_EQ(p.At(p.Width - 1, c.Row), p.At(1, c.Row));  // each row spans the whole width
  }
}

TEST_F(MainFormTest, EveryLevelAppearsInTheMainWindowAndTheAboutBoxSkipsSome) {
  auto levels = [](const testkit::TPicture& p) {
    std::set<int> found;
    for (int y = 0; y < p.Height; ++y) found.insert(int((p.At(0, y) >> 16) & 0xFF));
    return found;
  };
  const std::set<int> main = levels(testkit::Grab(MainForm));
  const std::set<int> about = levels(testkit::Grab(AboutBox));
  EXPECT_EQ(main.size(), 256u);
  EXPECT_EQ(about.size(), 213u);
  EXPECT_EQ(*about.begin(), 1);
  EXPECT_EQ(*about.rbegin(), 255);
}

TEST_F(MainFormTest, LabelsStandOnTheGradientAndTheStatusLineOnBlack) {
  ClickReset();
  const testkit::TPicture p = testkit::Grab(MainForm);
  auto backgroundPixels = [&](TControl* c) {
    int count = 0;
    for (int y = c->Top(); y < c->Top() + c->Height(); ++y) {
      for (int x = c->Left(); x < c->Left() + c->Width(); ++x) {
        if (p.At(x, y) == GradientColour(p.Height - y, p.Height)) ++count;
      }
    }
    return count;
  };
  EXPECT_GT(backgroundPixels(MainForm->Label1), MainForm->Label1->Width() * 4);
  EXPECT_GT(backgroundPixels(MainForm->Label5), MainForm->Label5->Width() * 4);
  EXPECT_EQ(backgroundPixels(MainForm->STS), 0);
  // The status line's ground is black where no letter is drawn.
  EXPECT_EQ(p.At(MainForm->STS->Left() + MainForm->STS->Width() - 1, MainForm->STS->Top()),
            clBlack);
}

TEST(GradientColourTest, LevelOfALineFallsFromTheTop) {
  EXPECT_EQ(GradientColour(407, 407), RGB(25, 12, 255));
  EXPECT_EQ(GradientColour(0, 407), RGB(0, 0, 0));
  EXPECT_EQ(GradientColour(204, 407), RGB(12, 6, 127));
}
