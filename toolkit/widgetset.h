// What the controls, forms and the application object ask of the native window system, as
// peers that one backend (toolkit/qt/) implements. Private to the toolkit: the program and its
// tests never include it; what the requests mean is left to the controls above.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/graphics.h"

// The native widget behind a control or a form.
class TWidgetPeer {
 public:
  virtual ~TWidgetPeer() = default;
  // Bounds in the parent's client coordinates, width and height at least 0.
  virtual void SetBounds(const TRect& Bounds) = 0;
  virtual void SetVisible(bool Value) = 0;
  // True when the widget is shown, its parents included.
  virtual bool Showing() const = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool Value) = 0;
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  virtual void SetHint(const std::string& Hint) = 0;
  // The font, and its colour as the text colour while the widget is enabled.
  virtual void SetFont(const TFont& Font) = 0;
  // Area, in the widget's own coordinates, is painted at the next pass of the event loop, or at
  // once together with everything else waiting to be painted.
  virtual void Invalidate(const TRect& Area) = 0;
  virtual void Repaint(const TRect& Area) = 0;
  // A point of the widget's client area on the screen.
  virtual TPoint ClientToScreen(TPoint Point) const = 0;
};

// An item of a pop-up menu as the backend shows it.
struct TMenuEntry {
  std::string Caption;
  bool Enabled = true;
};

struct TPointerEvents {
  std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> Down;
  std::function<void(TShiftState Shift, int X, int Y)> Move;
  std::function<void(TMouseButton Button, TShiftState Shift, int X, int Y)> Up;
};

class TImagePeer : public TWidgetPeer {
 public:
  // The bitmap that the widget shows, scaled to its size; null shows the parent through it.
  virtual void SetBitmap(const TBitmap* Bitmap) = 0;
};

class TLabelPeer : public TWidgetPeer {
 public:
  virtual void SetText(const std::string& Text) = 0;
  virtual void SetWordWrap(bool Value) = 0;
  // An opaque label fills its rectangle with Background before its letters.
  virtual void SetOpaque(bool Value, TColor Background) = 0;
  // The size the text takes on one line, and the height it takes wrapped at Width.
  virtual TRect TextExtent() const = 0;
  virtual int HeightForWidth(int Width) const = 0;
};

class TEditPeer : public TWidgetPeer {
 public:
  virtual std::string Text() const = 0;
  // Sets the text and shows its start.
  virtual void SetText(const std::string& Text) = 0;
};

class TButtonPeer : public TWidgetPeer {
 public:
  virtual void SetText(const std::string& Text) = 0;
};

struct TFormEvents {
  std::function<void(TCanvas& Canvas)> Paint;
  // Enter pressed with no modifier and not taken by the focused widget.
  std::function<void()> EnterKey;
  // The title bar's close box or the window manager asks the window to close: true lets it.
  std::function<bool()> CloseRequest;
  // A key pressed in the window (or a mouse side button over it), before the control with the
  // focus sees it: true when the form took it. Only keys with a code of their own come here.
  std::function<bool(std::uint16_t Key, TShiftState Shift)> KeyPreview;
};

// A top-level window; its client area is the parent of the form's controls.
class TFormPeer : public TWidgetPeer {
 public:
  virtual void SetCaption(const std::string& Caption) = 0;
  // The client size, fixed: the window cannot be resized or maximised.
  virtual void SetClientSize(int Width, int Height) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  virtual void SetColor(TColor Color) = 0;
  virtual void SetMinimizeBox(bool Value) = 0;
  virtual void SetIcon(const char* const* Xpm) = 0;
  // Places the window's frame, title bar included, in the middle of the screen, and again once
  // the window manager has told the frame's size.
  virtual void CentreOnScreen() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Activate() = 0;
  // Asks the window to close, as its close box does.
  virtual void Close() = 0;
  // Makes the window a modal dialog of Owner: it stays above Owner, offers only a close box
  // in its title bar, and while it is shown every other window of the application ignores input.
  virtual void SetModalOwner(TFormPeer* Owner) = 0;
  // Tab moves the focus through the widgets in this order.
  virtual void SetTabOrder(const std::vector<TWidgetPeer*>& Order) = 0;
};

class TApplicationPeer {
 public:
  virtual ~TApplicationPeer() = default;
  // Runs the event loop until Quit.
  virtual void Run() = 0;
  virtual void Quit() = 0;
  // Handles one pending event, waiting for one if there is none.
  virtual void HandleMessage() = 0;
  // Handles the pending events and returns; pointer and key input among them is held back.
  virtual void ProcessEventsHoldingInput() = 0;
  // Delivers the held input again, in its order, through the event loop.
  virtual void ReleaseHeldInput() = 0;
  // True once after Escape was pressed while input was held; that Escape goes no further.
  virtual bool TakeStopRequest() = 0;
  // A modal message box with one OK button; returns when it is closed.
  virtual int MessageBox(const std::string& Text, const std::string& Caption, bool StopIcon) = 0;
};

// The backend's factories. A control's parent is the peer of the control or form whose client
// area holds it.
namespace widgetset {
std::unique_ptr<TApplicationPeer> CreateApplication(int& Argc, char** Argv);
std::unique_ptr<TFormPeer> CreateForm(TFormEvents Events);
std::unique_ptr<TImagePeer> CreateImage(TWidgetPeer* Parent, TPointerEvents Events);
std::unique_ptr<TLabelPeer> CreateLabel(TWidgetPeer* Parent, std::function<void()> Painted);
std::unique_ptr<TEditPeer> CreateEdit(TWidgetPeer* Parent);
std::unique_ptr<TButtonPeer> CreateButton(TWidgetPeer* Parent, std::function<void()> Clicked);
std::unique_ptr<TWidgetPeer> CreateShape(TWidgetPeer* Parent);
std::unique_ptr<TWidgetPeer> CreatePanel(TWidgetPeer* Parent);

// The decimal separator of the user's regional settings; empty when they give none.
std::string DecimalSeparator();

// The text on the system clipboard (empty when it holds none), and a new text for it.
std::string ClipboardText();
void SetClipboardText(const std::string& Text);

// Shows a pop-up menu at a point of the screen until the user chooses an item or dismisses it;
// the index of the item chosen, or -1.
int PopupMenu(const std::vector<TMenuEntry>& Items, TPoint Where);
}  // namespace widgetset
