// The controls a form is built from (picture, label, edit box, button, shape, panel): each keeps
// its properties and pushes them to its native widget; what they mean is left to the handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/graphics.h"

class QWidget;
class QImage;
class TForm;

class TObject {
 public:
  virtual ~TObject() = default;
};

// Owns the components created with it as owner and destroys them, latest first, with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return Owner_; }
  std::string Name;

 protected:
  void DestroyComponents();

 private:
  TComponent* Owner_;
  std::vector<TComponent*> Components_;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

struct TShiftState {
  bool Shift = false, Alt = false, Ctrl = false;
  bool Left = false, Right = false, Middle = false;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Binds a handler method of a form to an event.
template <class TOwner, class... TArgs>
std::function<void(TArgs...)> Method(TOwner* Object, void (TOwner::*Handler)(TArgs...)) {
  return [Object, Handler](TArgs... Args) { (Object->*Handler)(Args...); };
}

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A control on a form. Its bounds are in its parent's client coordinates.
class TControl : public TComponent {
 public:
  ~TControl() override;

  int Left() const { return Left_; }
  int Top() const { return Top_; }
  int Width() const { return Width_; }
  int Height() const { return Height_; }
  void SetLeft(int Value);
  void SetTop(int Value);
  void SetWidth(int Value);
  void SetHeight(int Value);
  void SetBounds(int Left, int Top, int Width, int Height);

  bool Enabled() const;
  void SetEnabled(bool Value);
  bool Visible() const { return Visible_; }
  void SetVisible(bool Value);
  void SetHint(const std::string& Hint);
  void SetFont(const TFont& Font);
  const TFont& Font() const { return Font_; }
  void SetTabOrder(int Order) { TabOrder_ = Order; }
  int TabOrder() const { return TabOrder_; }
  bool Focused() const;
  void SetFocus();

  // Makes the form that holds the control paint at once whatever is marked as changed.
  void Update();

  TForm* Form() const { return Form_; }
  QWidget* Handle() const { return Widget_; }

  // The part of the control marked as changed since the last call, in its own coordinates, for
  // the form's Update; false when nothing changed.
  virtual bool TakeChangedArea(TRect& Area);

 protected:
  // Parent is the control whose client area holds this one; null for the form itself.
  TControl(TForm* Owner, TControl* Parent);
  void Attach(QWidget* Widget);
  QWidget* ParentWidget() const { return ParentWidget_; }
  virtual void ApplyBounds();
  virtual void ApplyFont();

 private:
  TForm* Form_;
  QWidget* ParentWidget_;
  QWidget* Widget_ = nullptr;
  int Left_ = 0, Top_ = 0, Width_ = 0, Height_ = 0;
  bool Visible_ = true;
  int TabOrder_ = -1;
  TFont Font_;
};

// A picture control holding a bitmap of its own size, made at the first use of its canvas.
class TImage : public TControl {
 public:
  TImage(TForm* Owner, TControl* Parent = nullptr);
  ~TImage() override;

  TCanvas* Canvas();
  // Loads the picture from a Windows BMP file image in memory (the form's stored picture).
  void LoadBitmap(const unsigned char* Data, std::size_t Size);
  // Writes the bitmap as a 24-bit Windows BMP file; raises EFCreateError or EWriteError.
  void SaveToFile(const std::string& FileName);
  const QImage* Bitmap() const { return Bitmap_.get(); }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  bool TakeChangedArea(TRect& Area) override;

 private:
  void ShowBitmap();
  std::unique_ptr<QImage> Bitmap_;
  std::unique_ptr<TCanvas> Canvas_;
};

class TLabel : public TControl {
 public:
  TLabel(TForm* Owner, TControl* Parent = nullptr);
  std::string Caption() const { return Caption_; }
  void SetCaption(const std::string& Caption);
  void SetAutoSize(bool Value);
  void SetWordWrap(bool Value);
  // A transparent label draws only its letters; an opaque one fills its rectangle first.
  void SetTransparent(bool Value, TColor Background = clBlack);
  // Called by the native widget when it paints: the caption on the screen is up to date.
  void MarkPainted() { Changed_ = false; }
  bool TakeChangedArea(TRect& Area) override;

 private:
  void Fit();
  std::string Caption_;
  bool AutoSize_ = true;
  bool WordWrap_ = false;
  bool Changed_ = false;

 protected:
  void ApplyFont() override;
};

class TEdit : public TControl {
 public:
  TEdit(TForm* Owner, TControl* Parent = nullptr);
  std::string Text() const;
  void SetText(const std::string& Text);
};

class TButton : public TControl {
 public:
  TButton(TForm* Owner, TControl* Parent = nullptr);
  void SetCaption(const std::string& Caption);
  // Enter anywhere in the form clicks the default button, unless another button has the focus.
  void SetDefault(bool Value) { Default_ = Value; }
  bool Default() const { return Default_; }
  // A nonzero modal result closes a modally shown form with that result when clicked.
  void SetModalResult(TModalResult Value) { ModalResult_ = Value; }
  // Clicks the button as the user would, through the event dispatch.
  void Click();

  TNotifyEvent OnClick;

 private:
  bool Default_ = false;
  TModalResult ModalResult_ = mrNone;
};

// A rectangle outline drawn with a dotted white pen and no fill. It lets the pointer through to
// the controls beneath, and shows nothing while its width or height is below one pixel.
class TShape : public TControl {
 public:
  TShape(TForm* Owner, TControl* Parent = nullptr);

 protected:
  void ApplyBounds() override;
};

// A bevelled panel: lowered outer and raised inner bevel, one pixel each, in the form's colour.
class TPanel : public TControl {
 public:
  TPanel(TForm* Owner, TControl* Parent = nullptr);
};
