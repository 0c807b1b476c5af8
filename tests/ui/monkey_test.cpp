// Thousands of random user actions on the main window, with the window's promises checked after
// every one: only the expected boxes appear, the buttons and the selection follow the state
// table, the edit boxes show what was last rendered or selected, the picture changes only by a
// render and matches the core, and saves are numbered one after another.
//
// CI runs a fixed seed. For longer runs set OSTRILO_MONKEY_SEED and OSTRILO_MONKEY_STEPS, e.g.
//   OSTRILO_MONKEY_SEED=7 OSTRILO_MONKEY_STEPS=50000 tests/monkey_test
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/view_texts.h"
#include "tests/support/main_form_fixture.h"
#include "tests/support/scratch_directory.h"
#include "toolkit/sysutils.h"

namespace fs = std::filesystem;
using testkit::TPointerEvent;

namespace {
constexpr std::uint64_t CiSeed = 20240611;
constexpr int CiSteps = 4000;

std::uint64_t FromEnvironment(const char* Name, std::uint64_t Default) {
  const char* text = std::getenv(Name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : Default;
}

class TRandom {
 public:
  explicit TRandom(std::uint64_t Seed) : Engine_(Seed) {}
  int Between(int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(Engine_); }
  int Below(int N) { return Between(0, N - 1); }
  bool OneIn(int N) { return Below(N) == 0; }
  template <class T, std::size_t N>
  const T& Pick(const T (&Items)[N]) {
    return Items[Below(int(N))];
  }

 private:
  std::mt19937_64 Engine_;
};

// A text for Edit3 and what it reads as. Valid limits stay small so that every render is fast.
struct TLimit {
  std::string Text;
  bool Valid;
  std::int32_t Value;
};

std::string HexDigits(std::uint32_t Value, TRandom& Random) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%" PRIX32, Value);
  std::string digits = buffer;
  for (char& c : digits) {
    if (c >= 'A' && Random.OneIn(2)) c = char(c - 'A' + 'a');
  }
  return std::string(Random.Below(3), '0') + digits;
}

TLimit RandomLimit(TRandom& Random) {
  switch (Random.Below(8)) {
    case 0: {  // hexadecimal
      static const char* const Prefixes[] = {"$", "x", "X", "0x", "0X"};
      const int value = Random.Between(0, 300);
      return {std::string(Random.Below(2), ' ') + Random.Pick(Prefixes) +
                  HexDigits(std::uint32_t(value), Random),
              true, value};
    }
    case 1: {  // negative, some through 32-bit two's complement
      if (Random.OneIn(4)) return {"-2147483648", true, std::numeric_limits<std::int32_t>::min()};
      const int value = Random.Between(-300, -1);
      if (Random.OneIn(2)) return {std::to_string(value), true, value};
      return {"$" + HexDigits(std::uint32_t(value), Random), true, value};
    }
    case 2: {  // out of the 32-bit range
      static const char* const Fixed[] = {"2147483648", "-2147483649", "4294967296", "$100000000",
                                          "0x1FFFFFFFF"};
      if (Random.OneIn(2)) return {Random.Pick(Fixed), false, 0};
      std::string digits(1, char('1' + Random.Below(9)));
      for (int n = Random.Between(10, 40); n > 0; --n) digits += char('0' + Random.Below(10));
      return {(Random.OneIn(2) ? "-" : "") + digits, false, 0};
    }
    case 3: {  // malformed
      static const char* const Fixed[] = {"",     " ",     "+",    "-",    "$",   "0x",    "X",
                                          "1e3",  "12 ",   " 1 2", "--1",  "+-1", "-$10",  "+$10",
                                          "0x-1", "1.5",   "0b11", "$ 10", "10-", "1,000", "$G",
                                          "0xx1", "00x10", "+ 10", "$+10", "0X",  "x 1",   "1_000"};
      return {Random.Pick(Fixed), false, 0};
    }
    case 4: {  // junk with at least one character no reading allows
      static const char Never[] =
          "ghijklmnopqrstuvwyzGHIJKLMNOPQRSTUVWYZ!\"#%&'()*,./:;<=>?@[\\]^_`{|}~";
      std::string text;
      for (int n = Random.Below(10); n > 0; --n) text += char(Random.Between(' ', '~'));
      text.insert(std::size_t(Random.Between(0, int(text.size()))), 1,
                  Never[Random.Below(int(sizeof Never) - 1)]);
      return {text, false, 0};
    }
    default: {  // decimal, with leading spaces, a plus sign and leading zeros now and then
      const int value = Random.Between(0, 300);
      std::string text(Random.Below(3), ' ');
      if (Random.OneIn(4)) text += '+';
      text += std::string(Random.Below(2), '0') + std::to_string(value);
      return {text, true, value};
    }
  }
}

std::string InvalidLimitText(const std::string& Text) {
  return std::string("'").append(Text).append("' is not a valid integer value.");
}

const char* const OverflowText = "Floating point overflow.";

bool SameRegion(const TRegion& A, const TRegion& B) {
  return A.X == B.X && A.Y == B.Y && A.Size == B.Size;
}

// What the window should show, worked out from the actions alone.
struct TModel {
  bool Rendered = false;  // Idle once a render has ended, Fresh before
  bool Dragging = false;
  TRegion Shown{0, 0, 0};
  TRegion Pending{0, 0, 0};
  std::int32_t IterLimit = 0;
  double AnchorX = 0, AnchorY = 0;
  int AnchorPixelX = 0;
  TLimit Limit{"1000", true, 1000};
  std::vector<std::string> Texts{"", "", "", "", ""};  // Edit1, Edit2, Edit4, Edit5, Edit6
  std::string Status;
  std::array<int, 4> Band{0, 0, 1, 1};  // Shape1's left, top, width, height
  std::vector<TColor> Picture;
};

class MonkeyTest : public MainFormTest {
 protected:
  void SetUp() override {
    Scratch_.emplace("ostrilo-monkey");
    MainFormTest::SetUp();
    testkit::AllowPointerOutsideWindow();
    Log_ = std::make_unique<testkit::TPointerLog>(MainForm->Image1);
    // A right press on the picture opens its menu, which the monkey leaves unused.
    Menus_.emplace("");
  }
  void TearDown() override {
    Menus_.reset();
    Log_.reset();
    MainFormTest::TearDown();
    Scratch_.reset();
  }

  // One action, its expected boxes and its effect on the model; true when it was a click.
  bool Step();
  void CheckInvariants(const std::vector<testkit::TBoxRecord>& Boxes, bool CheckPicture);

  // Clicks a button with the mouse, or from the keyboard while mouse buttons are held: a mouse
  // click then would go to the control that holds the pointer.
  void Activate(TButton* Button, bool Enabled);
  void ClickRender(bool FromReset);
  void ClickSave();
  void ClickAbout();
  void TypeLimit();
  // Pointer events, in the picture's coordinates, and what the picture's handlers did with them.
  void PointerPress(TMouseButton Button, int X, int Y);
  void PointerMove(int X, int Y);
  void PointerRelease(TMouseButton Button, int X, int Y);
  void HandleDelivered(const TPointerEvent& Expected, bool MustArrive);
  void ModelPress(TMouseButton Button, int X, int Y);
  void ModelMove(int X);
  void ModelRelease(TMouseButton Button, int X);
  bool ModelFollow(int X);
  void ReleaseAllButtons();

  std::pair<int, int> RandomPoint(bool ForPress);
  TMouseButton RandomButton();
  void ExpectRenderedPicture();

  TModel Model_;
  std::vector<std::string> ExpectedBoxes_;
  // The buttons the test holds down, and whether the picture took the pointer with the first.
  std::set<TMouseButton> Held_;
  bool PictureHolds_ = false;
  bool RoutingKnown_ = true;
  std::unique_ptr<testkit::TPointerLog> Log_;
  std::deque<std::string> Recent_;
  std::map<std::string, int> Counts_;
  std::map<std::string, int> Outcomes_;
  double Smallest_ = 4, Largest_ = 4;
  std::optional<TScratchDirectory> Scratch_;
  std::optional<testkit::TPopupWatcher> Menus_;
  // The number of the last save. The program numbers saves per process and tests before this one
  // may have saved, so the first save here may take any number; each later one takes the next.
  int LastSave_ = 0;
  TRandom Random_{CiSeed};
};

std::string ButtonName(TMouseButton Button) {
  switch (Button) {
    case TMouseButton::mbLeft:
      return "left";
    case TMouseButton::mbRight:
      return "right";
    case TMouseButton::mbMiddle:
      return "middle";
  }
  return "?";
}

TMouseButton MonkeyTest::RandomButton() {
  static const TMouseButton Buttons[] = {TMouseButton::mbLeft, TMouseButton::mbLeft,
                                         TMouseButton::mbRight, TMouseButton::mbMiddle};
  return Random_.Pick(Buttons);
}

// A point in the picture's coordinates: mostly on the picture, else around it, anywhere in the
// window or far outside it. Presses avoid the buttons, which would click them (Exit would end
// the program, which these tests share with the window), and the edit boxes, whose own menus
// and selection pasting are Qt's, not the program's. The window's top-left corner is avoided as
// the test library reads it as "the centre".
std::pair<int, int> MonkeyTest::RandomPoint(bool ForPress) {
  const std::vector<TControl*> avoided = {MainForm->Edit1, MainForm->Edit2, MainForm->Edit3,
                                          MainForm->Edit4, MainForm->Edit5, MainForm->Edit6,
                                          MainForm->Reset, MainForm->Zoom,  MainForm->Save,
                                          MainForm->About, MainForm->Exit};
  const int left = MainForm->Image1->Left(), top = MainForm->Image1->Top();
  for (;;) {
    int x = 0, y = 0;
    switch (Random_.Below(10)) {
      case 0:
      case 1:
        x = Random_.Between(-30, 430);
        y = Random_.Between(-30, 430);
        break;
      case 2:
        x = Random_.Between(-left, MainForm->ClientWidth() - left);
        y = Random_.Between(-top, MainForm->ClientHeight() - top);
        break;
      case 3:
        x = Random_.Between(-3000, 3000);
        y = Random_.Between(-3000, 3000);
        break;
      default:
        x = Random_.Between(0, PictureSize - 1);
        y = Random_.Between(0, PictureSize - 1);
    }
    const int wx = x + left, wy = y + top;
    if (wx == 0 && wy == 0) continue;
    bool onControl = false;
    for (TControl* c : avoided) {
      onControl |= wx >= c->Left() && wx < c->Left() + c->Width() && wy >= c->Top() &&
                   wy < c->Top() + c->Height();
    }
    if (!ForPress || !onControl) return {x, y};
  }
}

void MonkeyTest::ExpectRenderedPicture() {
  const testkit::TPicture picture = testkit::BitmapOf(MainForm->Image1);
  ASSERT_EQ(picture.Width, PictureSize);
  ASSERT_EQ(picture.Height, PictureSize);
  // A sample of pixels against the core; the corners of the picture always among them.
  std::vector<std::pair<int, int>> pixels = {{0, 0}, {399, 0}, {0, 399}, {399, 399}};
  for (int n = 0; n < 60; ++n) pixels.push_back({Random_.Below(400), Random_.Below(400)});
  for (const auto& [c, r] : pixels) {
    const TColor expected =
        PixelColour(PlaneX(Model_.Shown, c), PlaneY(Model_.Shown, r), Model_.IterLimit);
    ASSERT_EQ(picture.At(c, r), expected) << "pixel " << c << ", " << r;
  }
  Model_.Picture = picture.Pixels;
}

void MonkeyTest::Activate(TButton* Button, bool Enabled) {
  if (Held_.empty()) {
    testkit::Click(Button);
    return;
  }
  if (!Enabled) return;  // the keyboard cannot reach a disabled button
  ++Counts_["keyboard"];
  Button->Click();
  testkit::ProcessEvents();
  // A box it shows would take the pointer from whoever held it; where the held buttons' events
  // go then is Qt's affair.
  RoutingKnown_ = false;
}

void MonkeyTest::ClickRender(bool FromReset) {
  TButton* button = FromReset ? MainForm->Reset : MainForm->Zoom;
  const bool enabled = FromReset || Model_.Rendered;
  if (FromReset) Model_.Pending = DefaultRegion;
  Activate(button, enabled);
  if (!enabled) return;  // Zoom before the first render: a click on a disabled button

  const bool drawing = Model_.Pending.Size > 0;
  if (drawing && !Model_.Limit.Valid) {
    ExpectedBoxes_.push_back(InvalidLimitText(Model_.Limit.Text));
    ++Outcomes_["limit refused"];
    return;
  }
  if (drawing && std::isinf(static_cast<double>(4.0L / Model_.Pending.Size))) {
    ExpectedBoxes_.push_back(OverflowText);
    ++Outcomes_["magnification overflow"];
    return;
  }
  Model_.Dragging = false;
  Model_.Band = {MainForm->Image1->Left(), MainForm->Image1->Top(), 1, 1};
  Model_.Status = "Completed.";
  Model_.Rendered = true;
  ++Outcomes_[drawing ? "drawn" : "empty render"];
  if (!drawing) return;
  Model_.Shown = Model_.Pending;
  Smallest_ = std::min(Smallest_, Model_.Shown.Size);
  Largest_ = std::max(Largest_, Model_.Shown.Size);
  Model_.IterLimit = Model_.Limit.Value;
  const TRegion& r = Model_.Shown;
  const TCornerTexts corners = CornerTexts(r, DecimalSeparator());
  Model_.Texts = {corners.Left, corners.Bottom, corners.Right, corners.Top,
                  MagnificationText(r.Size, DecimalSeparator())};
  ExpectRenderedPicture();
}

void MonkeyTest::ClickSave() {
  Activate(MainForm->Save, Model_.Rendered);
  if (!Model_.Rendered) return;  // disabled before the first render
  const std::vector<fs::path> files{fs::directory_iterator(Scratch_->Path()), {}};
  if (LastSave_ == 0) {
    int first = 0;
    if (files.size() == 1) std::sscanf(files[0].filename().c_str(), "zelt-%d.bmp", &first);
    ASSERT_GE(first, 1) << "the first save left " << files.size() << " files";
    LastSave_ = first - 1;
  }
  const std::string name = "zelt-" + std::to_string(++LastSave_) + ".bmp";
  ExpectedBoxes_.push_back(name + " saved.");
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files[0].filename(), name);
  const testkit::TPicture saved = testkit::ReadImageFile(name);
  ASSERT_EQ(saved.Width, PictureSize);
  ASSERT_EQ(saved.Height, PictureSize);
  ASSERT_TRUE(saved.Pixels == Model_.Picture) << name << " is not the picture shown";
  ++Outcomes_["saved"];
  fs::remove(name);  // keeps the directory small over long runs
}

void MonkeyTest::ClickAbout() {
  bool shown = false;
  // With mouse buttons held the box is closed from the keyboard or by its close box; a mouse
  // click would go to the control that holds the pointer.
  const bool mouse = Held_.empty();
  const int how = mouse ? Random_.Below(3) : 2 * Random_.Below(2);
  const bool tryMainWindow = mouse && Random_.OneIn(3);
  testkit::WhenShown(AboutBox, [&] {
    shown = true;
    EXPECT_FALSE(testkit::FormEnabledForInput(MainForm));
    if (tryMainWindow) testkit::Click(MainForm->Reset);  // the box keeps it from the window
    switch (how) {
      case 0:
        testkit::KeyEnter(AboutBox->OKButton);
        break;
      case 1:
        testkit::Click(AboutBox->OKButton);
        break;
      default:
        testkit::CloseBox(AboutBox);
    }
  });
  Activate(MainForm->About, true);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(testkit::FormVisible(AboutBox));
}

void MonkeyTest::TypeLimit() {
  Model_.Limit = RandomLimit(Random_);
  testkit::TypeText(MainForm->Edit3, Model_.Limit.Text);
  ASSERT_EQ(MainForm->Edit3->Text(), Model_.Limit.Text);
}

// The selection, as the handlers are meant to work it out from what reaches the picture.
void MonkeyTest::ModelPress(TMouseButton Button, int X, int Y) {
  if (!Model_.Rendered || Button != TMouseButton::mbLeft) return;
  const double anchorX = PlaneX(Model_.Shown, X), anchorY = PlaneY(Model_.Shown, Y);
  if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) {
    ExpectedBoxes_.push_back(OverflowText);
    ++Outcomes_["press overflow"];
    return;
  }
  ++Outcomes_["press accepted"];
  Model_.Band = {MainForm->Image1->Left() + X, MainForm->Image1->Top() + Y, 1, 1};
  Model_.AnchorPixelX = X;
  Model_.AnchorX = anchorX;
  Model_.AnchorY = anchorY;
  Model_.Dragging = true;
}

// False, changing nothing, when a corner of the square would lie beyond the double range.
bool MonkeyTest::ModelFollow(int X) {
  const double dragX = PlaneX(Model_.Shown, X);
  const double side = ExtendedDifference(dragX, Model_.AnchorX);
  const double bottom = ExtendedDifference(Model_.AnchorY, side);
  for (double v :
       {dragX, side, bottom, ExtendedSum(Model_.AnchorX, side), ExtendedSum(bottom, side)}) {
    if (!std::isfinite(v)) return false;
  }
  Model_.Pending = {Model_.AnchorX, bottom, side};
  Model_.Band[2] = Model_.Band[3] = X - Model_.AnchorPixelX;
  return true;
}

void MonkeyTest::ModelMove(int X) {
  if (Model_.Dragging) ModelFollow(X);
}

void MonkeyTest::ModelRelease(TMouseButton Button, int X) {
  if (!Model_.Rendered || Button != TMouseButton::mbLeft || !Model_.Dragging) return;
  Model_.Dragging = false;
  if (!ModelFollow(X)) {
    ExpectedBoxes_.push_back(OverflowText);
    ++Outcomes_["selection overflow"];
    return;
  }
  ++Outcomes_[Model_.Pending.Size > 0 ? "selected" : "selected empty"];
  const TRegion& p = Model_.Pending;
  const TCornerTexts corners = CornerTexts(p, DecimalSeparator());
  Model_.Texts[0] = corners.Left;
  Model_.Texts[1] = corners.Bottom;
  Model_.Texts[2] = corners.Right;
  Model_.Texts[3] = corners.Top;
}

// Feeds the model what reached the picture. While the picture holds the pointer, or when the
// event happens over it with no button held, it must have received the event sent, after the
// move to its point that the window system makes first when the pointer jumped there.
void MonkeyTest::HandleDelivered(const TPointerEvent& Sent, bool MustArrive) {
  const std::vector<TPointerEvent> delivered = Log_->Take();
  if (MustArrive && RoutingKnown_) {
    ASSERT_FALSE(delivered.empty()) << "the picture did not receive the event sent";
    for (const TPointerEvent& e : delivered) {
      EXPECT_EQ(e.X, Sent.X);
      EXPECT_EQ(e.Y, Sent.Y);
    }
    for (std::size_t i = 0; i + 1 < delivered.size(); ++i) {
      EXPECT_EQ(delivered[i].Kind, TPointerEvent::Move);
    }
    EXPECT_EQ(delivered.back().Kind, Sent.Kind);
    if (Sent.Kind != TPointerEvent::Move) {
      EXPECT_EQ(delivered.back().Button, Sent.Button);
    }
  }
  const std::size_t boxes = ExpectedBoxes_.size();
  for (const TPointerEvent& e : delivered) {
    switch (e.Kind) {
      case TPointerEvent::Press:
        ModelPress(e.Button, e.X, e.Y);
        break;
      case TPointerEvent::Move:
        ModelMove(e.X);
        break;
      case TPointerEvent::Release:
        ModelRelease(e.Button, e.X);
        break;
    }
  }
  // An error box takes the pointer from the picture; where the events of the buttons still held
  // go then is Qt's affair.
  if (ExpectedBoxes_.size() != boxes) RoutingKnown_ = false;
}

bool InPicture(int X, int Y) {
  return X >= 0 && X < PictureSize && Y >= 0 && Y < PictureSize;
}

void MonkeyTest::PointerPress(TMouseButton Button, int X, int Y) {
  if (Held_.empty()) {
    PictureHolds_ = InPicture(X, Y);
    RoutingKnown_ = true;
  }
  Held_.insert(Button);
  testkit::Press(MainForm->Image1, Button, X, Y);
  HandleDelivered({TPointerEvent::Press, Button, X, Y}, PictureHolds_);
}

void MonkeyTest::PointerMove(int X, int Y) {
  testkit::Move(MainForm->Image1, X, Y);
  HandleDelivered({TPointerEvent::Move, TMouseButton::mbLeft, X, Y},
                  Held_.empty() ? InPicture(X, Y) : PictureHolds_);
}

void MonkeyTest::PointerRelease(TMouseButton Button, int X, int Y) {
  const bool held = Held_.erase(Button) > 0;
  testkit::Release(MainForm->Image1, Button, X, Y);
  HandleDelivered({TPointerEvent::Release, Button, X, Y}, held && PictureHolds_);
  if (Held_.empty()) PictureHolds_ = false;
}

void MonkeyTest::ReleaseAllButtons() {
  while (!Held_.empty()) PointerRelease(*Held_.begin(), 0, 0);
}

bool MonkeyTest::Step() {
  // Weights of the actions; pointer events are cheap and a render is not. Exit is never clicked:
  // it closes the main window, which ends the event loop, and with it the program for good; the
  // window is not meant to be used again after that.
  enum TAction { Reset, Zoom, Save, About, Limit, Press, Move, Release, Drag, Count };
  static const int Weights[Count] = {2, 10, 4, 1, 8, 14, 16, 12, 10};
  static const char* const Names[Count] = {"Reset", "Zoom", "Save",    "About", "limit",
                                           "press", "move", "release", "drag"};
  int total = 0;
  for (int w : Weights) total += w;
  int pick = Random_.Below(total);
  int action = 0;
  while (pick >= Weights[action]) pick -= Weights[action++];
  const bool click = action <= About;
  if (click && !Held_.empty() && Random_.OneIn(2)) {
    Recent_.push_back("release every button");
    ReleaseAllButtons();
  }

  std::string what = Names[action];
  ++Counts_[what];
  const auto at = [&](int X, int Y) {
    what.append(" ").append(std::to_string(X)).append(",").append(std::to_string(Y));
  };
  // A button the test holds already is not pressed again, as no mouse can do that.
  const auto freeButton = [&]() -> std::optional<TMouseButton> {
    for (int tries = 0; tries < 8; ++tries) {
      const TMouseButton b = RandomButton();
      if (Held_.count(b) == 0) return b;
    }
    return std::nullopt;
  };

  switch (action) {
    case Reset:
      ClickRender(true);
      break;
    case Zoom:
      ClickRender(false);
      break;
    case Save:
      ClickSave();
      break;
    case About:
      ClickAbout();
      break;
    case Limit:
      TypeLimit();
      what.append(" '").append(Model_.Limit.Text).append("'");
      break;
    case Press:
      if (const auto b = freeButton()) {
        const auto [x, y] = RandomPoint(true);
        what = "press " + ButtonName(*b);
        at(x, y);
        PointerPress(*b, x, y);
      }
      break;
    case Move: {
      const auto [x, y] = RandomPoint(false);
      at(x, y);
      PointerMove(x, y);
      break;
    }
    case Release: {
      // Mostly a button held, now and then one that is not (its press went elsewhere).
      TMouseButton b = RandomButton();
      if (!Held_.empty() && !Random_.OneIn(5)) {
        b = *std::next(Held_.begin(), Random_.Below(int(Held_.size())));
      }
      const auto [x, y] = RandomPoint(false);
      what = "release " + ButtonName(b);
      at(x, y);
      PointerRelease(b, x, y);
      break;
    }
    case Drag: {  // a whole selection gesture with the left button
      if (Held_.count(TMouseButton::mbLeft) != 0) break;
      const int x = Random_.Below(PictureSize), y = Random_.Below(PictureSize);
      at(x, y);
      PointerPress(TMouseButton::mbLeft, x, y);
      for (int n = Random_.Below(3); n > 0; --n) {
        const auto [mx, my] = RandomPoint(false);
        PointerMove(mx, my);
      }
      // Now and then a few columns only, so that runs of zooms go deep as well as wide.
      const int width = Random_.OneIn(3) ? Random_.Between(0, 3) : Random_.Between(-20, 200);
      const int rx = Random_.OneIn(4) ? RandomPoint(false).first : x + width;
      at(rx, y);
      PointerRelease(TMouseButton::mbLeft, rx, Random_.Below(PictureSize));
      break;
    }
  }
  Recent_.push_back(what);
  while (Recent_.size() > 25) Recent_.pop_front();
  return click;
}

void MonkeyTest::CheckInvariants(const std::vector<testkit::TBoxRecord>& Boxes, bool CheckPicture) {
  std::vector<std::string> shown;
  for (const testkit::TBoxRecord& b : Boxes) shown.push_back(b.Text);
  ASSERT_EQ(shown, ExpectedBoxes_) << "unexpected boxes";
  ExpectedBoxes_.clear();

  const std::vector<bool> buttons = Model_.Rendered
                                        ? std::vector<bool>(5, true)
                                        : std::vector<bool>{true, false, false, true, true};
  ASSERT_EQ(ButtonStates(), buttons);
  ASSERT_EQ(MainForm->CanSelect(), Model_.Rendered);
  ASSERT_EQ(MainForm->Dragging, Model_.Dragging);
  ASSERT_FALSE(Application->Terminated());
  ASSERT_FALSE(testkit::FormVisible(AboutBox));

  const TRegion shownRegion{MainForm->RegionX, MainForm->RegionY, MainForm->RegionSize};
  ASSERT_TRUE(SameRegion(shownRegion, Model_.Shown)) << "shown region differs";
  if (Model_.Rendered) {
    ASSERT_GT(MainForm->RegionSize, 0.0);
  }
  const TRegion pending{MainForm->NewRegionX, MainForm->NewRegionY, MainForm->NewRegionSize};
  ASSERT_TRUE(SameRegion(pending, Model_.Pending)) << "pending region differs";
  ASSERT_EQ(MainForm->IterLimit, Model_.IterLimit);
  ASSERT_EQ(EditTexts(), Model_.Texts);
  ASSERT_EQ(MainForm->Edit3->Text(), Model_.Limit.Text);
  ASSERT_EQ(MainForm->STS->Caption(), Model_.Status);
  const std::array<int, 4> band{MainForm->Shape1->Left(), MainForm->Shape1->Top(),
                                MainForm->Shape1->Width(), MainForm->Shape1->Height()};
  ASSERT_EQ(band, Model_.Band);
  if (CheckPicture) {
    ASSERT_TRUE(testkit::BitmapOf(MainForm->Image1).Pixels == Model_.Picture)
        << "the picture changed without a render";
  }
  ASSERT_TRUE(fs::is_empty(Scratch_->Path())) << "a file appeared without a save";
}
}  // namespace

TEST_F(MonkeyTest, RandomActionsKeepEveryPromise) {
  const std::uint64_t seed = FromEnvironment("OSTRILO_MONKEY_SEED", CiSeed);
  const int steps = int(FromEnvironment("OSTRILO_MONKEY_STEPS", CiSteps));
  Random_ = TRandom(seed);
  Model_.Picture = testkit::BitmapOf(MainForm->Image1).Pixels;
  for (TColor c : Model_.Picture) ASSERT_EQ(c, clBlack);

  for (int step = 0; step < steps; ++step) {
    {
      const testkit::TBoxWatcher boxes;
      const bool clicked = Step();
      if (!HasFailure()) CheckInvariants(boxes.Boxes(), clicked || step % 8 == 0);
    }
    if (HasFailure()) {
      std::string recent;
      for (const std::string& r : Recent_) recent.append("\n  ").append(r);
      ADD_FAILURE() << "seed " << seed << ", step " << step << "; the last actions:" << recent;
      break;
    }
  }
  {
    const testkit::TBoxWatcher boxes;
    ReleaseAllButtons();
  }

  std::string counts;
  for (const auto& [name, count] : Counts_) {
    counts.append(" ").append(name).append(" ").append(std::to_string(count));
  }
  counts.append(";");
  for (const auto& [name, count] : Outcomes_) {
    counts.append(" ").append(name).append(" ").append(std::to_string(count));
  }
  std::printf("seed %" PRIu64 ", %d actions:%s; sides %g to %g\n", seed, steps, counts.c_str(),
              Smallest_, Largest_);
}
