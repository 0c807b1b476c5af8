// What a user meets on a real desktop: where the keyboard focus is after a render, input made
// during a render and replayed after it in order (a right-click dropped), the band painted as the
// pointer drags it, and the About box as a modal dialog of the main window.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/main_form_fixture.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_names.h"

namespace fs = std::filesystem;

namespace {
// A limit that keeps a render of the default region going for many passes of the event loop.
const char* const LongLimit = "2000";
// Waits for the replayed input are capped far beyond what it takes, so that only a hang fails.
constexpr int MostWaits = 300;

// Every test runs in a fresh empty working directory, which saved files land in.
class DesktopTest : public MainFormTest {
 protected:
  void SetUp() override {
    Directory_.emplace("ostrilo-desktop");
    MainFormTest::SetUp();
    testkit::ActivateForm(MainForm);
  }
  void TearDown() override {
    MainFormTest::TearDown();
    Directory_.reset();
  }
  int SavedFiles() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Directory_->Path())) ++n;
    return n;
  }
  TControl* Focused() const {
    TMainForm* f = MainForm;
    return testkit::FocusedAmong({f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5, f->Edit6,
                                  f->Reset, f->Zoom, f->Save, f->About, f->Exit});
  }

  std::optional<TScratchDirectory> Directory_;
};

// How a render is started, and the control that has the focus when it starts.
struct TFocusCase {
  const char* Name;
  TButton* TMainForm::*Start;
  bool Keyboard;             // Space on the focused button rather than a click
  TEdit* TMainForm::*Focus;  // with the keyboard: focus there first, else on the button
};

const TFocusCase FocusCases[] = {
    {"click_on_reset", &TMainForm::Reset, false, nullptr},
    {"click_on_zoom", &TMainForm::Zoom, false, nullptr},
    {"space_on_reset", &TMainForm::Reset, true, nullptr},
    {"space_on_zoom", &TMainForm::Zoom, true, nullptr},
};

class FocusTest : public DesktopTest, public ::testing::WithParamInterface<TFocusCase> {};

// Every button is enabled before the render, so that disabling them passes the focus along the
// whole row, Save included.
TEST_P(FocusTest, TheFocusIsBackWhereTheRenderStartedIt) {
  ClickReset();
  ASSERT_TRUE(MainForm->Save->Enabled());
  TButton* button = MainForm->*GetParam().Start;
  if (GetParam().Keyboard) {
    button->SetFocus();
    testkit::KeySpace(button);
  } else {
    testkit::Click(button);
  }
  ASSERT_EQ(MainForm->STS->Caption(), "Completed.");
  EXPECT_EQ(Focused(), button);
  // Space now repeats the render; it never saves a picture nobody asked for.
  testkit::KeySpace(Focused());
  EXPECT_EQ(SavedFiles(), 0);
  EXPECT_EQ(Focused(), button);
}

INSTANTIATE_TEST_SUITE_P(Starts, FocusTest, ::testing::ValuesIn(FocusCases), CaseName());

TEST_F(DesktopTest, ARefusedRenderLeavesTheFocusOnZoom) {
  ClickReset();
  MainForm->Edit3->SetFocus();
  testkit::TypeText(MainForm->Edit3, "12x");
  const testkit::TBoxWatcher boxes;
  testkit::Click(MainForm->Zoom);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  testkit::ProcessEvents();
  EXPECT_EQ(Focused(), MainForm->Zoom);
}

// During a render the user clicks Zoom, then Save. The Zoom renders again; the Save waits for that
// render too and then saves, as a message queue delivers the clicks one after the other.
TEST_F(DesktopTest, InputDuringARenderActsAfterItInOrder) {
  ClickReset();
  testkit::TypeText(MainForm->Edit3, LongLimit);
  const testkit::TBoxWatcher boxes;
  testkit::TPaintedTexts status(MainForm->STS);
  testkit::Later([] {
    ASSERT_FALSE(MainForm->Zoom->Enabled()) << "not inside the render";
    testkit::Click(MainForm->Zoom);
    testkit::Click(MainForm->Save);
  });
  testkit::Click(MainForm->Zoom);
  for (int i = 0; i < MostWaits && boxes.Boxes().empty(); ++i) testkit::ProcessEvents();
  ASSERT_EQ(boxes.Boxes().size(), 1u) << "the held click on Save was lost";
  EXPECT_EQ(boxes.Boxes()[0].Text.substr(0, 5), "zelt-");
  // Two renders, each painted through to its end, and the save after the second.
  int completed = 0;
  for (const std::string& text : status.Texts()) completed += text == "Completed.";
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(SavedFiles(), 1);
  EXPECT_EQ(MainForm->IterLimit, std::stoi(LongLimit));
}

// A right-click on the picture during a render opens no menu, neither then nor after the render
// where the pointer no longer is; the input after it acts after the render as always. Once the
// render has ended, the same click opens the menu.
TEST_F(DesktopTest, ARightClickDuringARenderIsDropped) {
  ClickReset();
  testkit::TypeText(MainForm->Edit3, LongLimit);
  const testkit::TBoxWatcher boxes;
  const testkit::TPopupWatcher menu("");
  testkit::Later([] {
    ASSERT_FALSE(MainForm->Zoom->Enabled()) << "not inside the render";
    testkit::Press(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    testkit::Release(MainForm->Image1, TMouseButton::mbRight, 10, 10);
    testkit::Click(MainForm->Save);
  });
  testkit::Click(MainForm->Zoom);
  for (int i = 0; i < MostWaits && boxes.Boxes().empty(); ++i) testkit::ProcessEvents();
  ASSERT_EQ(boxes.Boxes().size(), 1u) << "the held click on Save was lost";
  EXPECT_TRUE(menu.Menus().empty());
  EXPECT_EQ(SavedFiles(), 1);
  testkit::Press(MainForm->Image1, TMouseButton::mbRight, 10, 10);
  testkit::Release(MainForm->Image1, TMouseButton::mbRight, 10, 10);
  EXPECT_EQ(menu.Menus().size(), 1u);
}

TEST_F(DesktopTest, TheBandIsPaintedBeforeTheMoveHandlerReturns) {
  ClickReset();
  testkit::Press(MainForm->Image1, TMouseButton::mbLeft, 100, 100);
  testkit::ProcessEvents();
  const testkit::TPaintCounter paints(MainForm->Shape1);
  // The handler itself, with no pass of the event loop after it, as on a busy desktop.
  MainForm->Image1MouseMove(MainForm->Image1, TShiftState{}, 160, 120);
  EXPECT_EQ(MainForm->Shape1->Width(), 60);
  EXPECT_GT(paints.Count(), 0);
  testkit::Release(MainForm->Image1, TMouseButton::mbLeft, 160, 120);
}

TEST_F(DesktopTest, TheAboutBoxIsAModalDialogOfTheMainWindow) {
  bool dialog = false;
  testkit::WhenShown(AboutBox, [&] {
    dialog = testkit::IsModalDialogOf(AboutBox, MainForm);
    testkit::KeyEnter(AboutBox->OKButton);
  });
  testkit::Click(MainForm->About);
  EXPECT_TRUE(dialog);
  testkit::ProcessEvents();
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
  EXPECT_TRUE(testkit::FormActive(MainForm));
  EXPECT_EQ(Focused(), MainForm->About);
}
}  // namespace
