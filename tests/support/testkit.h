// Drives the forms the way a user does (pointer, keys, modal boxes) and reads back what the
// windows show, for the tests; what to expect is left to them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/forms.h"

namespace testkit {

// Lets pending events (paints, posted clicks) run.
void ProcessEvents();

// A left click in the middle of the control.
void Click(TControl* Control);
// Pointer events at (X, Y) in the control's own coordinates, which may lie outside it.
void Press(TControl* Control, TMouseButton Button, int X, int Y);
void Move(TControl* Control, int X, int Y);
void Release(TControl* Control, TMouseButton Button, int X, int Y);

void TypeText(TControl* Control, const std::string& Text);
void KeyEnter(TControl* Control);
void KeyEscape(TControl* Control);
void KeyTab(TControl* Control);
// Space pressed and released on the control, as a button is clicked from the keyboard.
void KeySpace(TControl* Control);
// Alt+Left or Alt+Right on the control.
void KeyAltLeft(TControl* Control);
void KeyAltRight(TControl* Control);
// The mouse's Back or Forward side button clicked in the middle of the control.
void SideButton(TControl* Control, bool Forward);
// The control that has the keyboard focus among Candidates, or null.
TControl* FocusedAmong(const std::vector<TControl*>& Candidates);

struct TBoxRecord {
  std::string Caption;
  std::string Text;
  bool StopIcon = false;
  bool NoIcon = false;
  int ButtonCount = 0;
  int Width = 0;        // the box's frame, as shown
  int ScreenWidth = 0;  // the width of the screen it is shown on
};

// While it lives, every message box that opens is recorded and closed with its OK button.
class TBoxWatcher {
 public:
  TBoxWatcher();
  ~TBoxWatcher();
  const std::vector<TBoxRecord>& Boxes() const;

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// While it lives, records the text of a label each time the label is painted, as the user sees
// the sequence; a text painted twice in a row is recorded once.
class TPaintedTexts {
 public:
  explicit TPaintedTexts(TLabel* Label);
  ~TPaintedTexts();
  const std::vector<std::string>& Texts() const;

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// Runs Action once Form is shown (from inside the loop that shows it, e.g. a modal loop).
void WhenShown(TForm* Form, std::function<void()> Action);
// Runs Action at the next pass of whichever event loop turns first, e.g. inside a render.
void Later(std::function<void()> Action);

// While it lives, counts the paints of a control's widget.
class TPaintCounter {
 public:
  explicit TPaintCounter(TControl* Control);
  ~TPaintCounter();
  int Count() const;

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// A pointer event as the control's handlers receive it, in the control's own pixel coordinates.
struct TPointerEvent {
  enum TKind { Press, Move, Release };
  TKind Kind;
  TMouseButton Button;  // for presses and releases
  int X, Y;
};

// While it lives, records every pointer event that reaches the control, wherever the pointer is;
// the second press of a double click counts as a press, as the control handles it that way.
class TPointerLog {
 public:
  explicit TPointerLog(TControl* Control);
  ~TPointerLog();
  // The events received since the last call, oldest first.
  std::vector<TPointerEvent> Take();

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

// Pointer events far outside the window are sent on purpose by some tests; this silences the
// test library's warning about each of them for the rest of the process.
void AllowPointerOutsideWindow();

// The client area of the form as it is painted now, row by row, as colour values.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TColor> Pixels;
  TColor At(int X, int Y) const { return Pixels[std::size_t(Y) * Width + X]; }
};
TPicture Grab(TForm* Form);
// An image file decoded by Qt's image reader; empty (Width 0) when it cannot be read.
TPicture ReadImageFile(const std::string& FileName);
// The picture control's bitmap.
TPicture BitmapOf(TImage* Image);

// Position of the form's frame on the screen.
void MoveForm(TForm* Form, int X, int Y);
int FormLeft(TForm* Form);
int FormTop(TForm* Form);
bool FormVisible(TForm* Form);
// True when the form's window is the active one, which has the keyboard.
bool FormActive(TForm* Form);
// Makes the form's window the active one, as a click on its title bar does.
void ActivateForm(TForm* Form);
// True when Box's window is a modal dialog whose native window is a transient of Owner's.
bool IsModalDialogOf(TForm* Box, TForm* Owner);
bool FormEnabledForInput(TForm* Form);
// Asks the form to close as the title bar's close box does.
void CloseBox(TForm* Form);

// The text that a label or button shows, and the font pixel size and boldness.
std::string ShownText(TControl* Control);
std::string ToolTip(TControl* Control);
}  // namespace testkit
