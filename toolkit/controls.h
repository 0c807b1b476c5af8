// The controls a form is built from (picture, label, edit box, button, shape, panel): each keeps
// its properties and pushes them to its native widget through the backend; what they mean is
// left to the handlers, and how a form holds them to the form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/classes.h"
#include "toolkit/graphics.h"

class TControl;
class TWidgetPeer;

// A part of a window marked as changed: an area of a widget, in that widget's own coordinates.
struct TChangedArea {
  TWidgetPeer* Peer = nullptr;
  TRect Area;
};

// What a control needs of the form that holds it. The form implements it; only the controls
// call it.
class TControlHost {
 protected:
  ~TControlHost() = default;

 private:
  friend class TControl;
  // The component that owns the controls, and the widget whose client area holds them.
  virtual TComponent* HostComponent() = 0;
  virtual TWidgetPeer* ClientPeer() = 0;
  virtual const TFont& HostFont() const = 0;
  virtual void AddControl(TControl* Control) = 0;
  virtual void RemoveControl(TControl* Control) = 0;
  // Paints at once whatever is marked as changed.
  virtual void UpdateHost() = 0;
  // Runs an event handler through the application's dispatch.
  virtual void Dispatch(const std::function<void()>& Handler) = 0;
  virtual void SetHostModalResult(TModalResult Value) = 0;
  // The control that lost the focus because it was disabled, to get it back when re-enabled.
  virtual TControl* FocusLostToDisable() const = 0;
  virtual void SetFocusLostToDisable(TControl* Control) = 0;
};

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
  // A point of the control's client area in the screen's coordinates.
  TPoint ClientToScreen(TPoint Point) const;

  // Makes the form that holds the control paint at once whatever is marked as changed.
  void Update();

 protected:
  // Parent is the control whose client area holds this one; null for the form itself.
  TControl(TControlHost* Owner, TControl* Parent);
  // The widget, made by the derived control's constructor, which then calls Attach.
  void Attach(std::unique_ptr<TWidgetPeer> Peer);
  TWidgetPeer* ParentPeer() const { return ParentPeer_; }
  template <class TPeer>
  TPeer& PeerAs() const {
    return static_cast<TPeer&>(*Peer_);
  }
  void Dispatch(const std::function<void()>& Handler) { Host_->Dispatch(Handler); }
  void SetHostModalResult(TModalResult Value) { Host_->SetHostModalResult(Value); }
  virtual void ApplyBounds();
  virtual void ApplyFont();
  // The part of the window that the control marked as changed since the last call; false when
  // nothing changed.
  virtual bool TakeChangedArea(TChangedArea& Changed);

 private:
  friend class TForm;
  friend class TNativeAccess;
  TControlHost* Host_;
  TWidgetPeer* ParentPeer_;
  std::unique_ptr<TWidgetPeer> Peer_;
  int Left_ = 0, Top_ = 0, Width_ = 0, Height_ = 0;
  bool Visible_ = true;
  int TabOrder_ = -1;
  TFont Font_;
};

// A picture control holding a bitmap of its own size, made at the first use of its canvas.
class TImage : public TControl {
 public:
  TImage(TControlHost* Owner, TControl* Parent = nullptr);
  ~TImage() override;

  TCanvas* Canvas();
  // Loads the picture from a Windows BMP file image in memory (the form's stored picture).
  void LoadBitmap(const std::uint8_t* Data, std::size_t Size);
  // Writes the bitmap as a 24-bit Windows BMP file; raises EFCreateError or EWriteError.
  void SaveToFile(const std::string& FileName);
  // The bitmap; null before the first use of the canvas.
  const TBitmap* Bitmap() const { return Bitmap_.get(); }

  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

 protected:
  bool TakeChangedArea(TChangedArea& Changed) override;

 private:
  void ShowBitmap();
  std::unique_ptr<TBitmap> Bitmap_;
  std::unique_ptr<TCanvas> Canvas_;
};

class TLabel : public TControl {
 public:
  TLabel(TControlHost* Owner, TControl* Parent = nullptr);
  std::string Caption() const { return Caption_; }
  void SetCaption(const std::string& Caption);
  void SetAutoSize(bool Value);
  void SetWordWrap(bool Value);
  // A transparent label draws only its letters; an opaque one fills its rectangle first.
  void SetTransparent(bool Value, TColor Background = clBlack);

 protected:
  void ApplyFont() override;
  bool TakeChangedArea(TChangedArea& Changed) override;

 private:
  void Fit();
  std::string Caption_;
  bool AutoSize_ = true;
  bool WordWrap_ = false;
  // The caption changed since the label was last painted.
  bool Changed_ = false;
};

class TEdit : public TControl {
 public:
  TEdit(TControlHost* Owner, TControl* Parent = nullptr);
  std::string Text() const;
  void SetText(const std::string& Text);
};

class TButton : public TControl {
 public:
  TButton(TControlHost* Owner, TControl* Parent = nullptr);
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
  TShape(TControlHost* Owner, TControl* Parent = nullptr);

 protected:
  void ApplyBounds() override;
  bool TakeChangedArea(TChangedArea& Changed) override;

 private:
  // Where the outline was shown and where it is now, in the parent's coordinates: both are
  // painted again when the shape moves.
  TRect Shown_;
  TRect Uncovered_;
};

// A bevelled panel: lowered outer and raised inner bevel, one pixel each, in the form's colour.
class TPanel : public TControl {
 public:
  TPanel(TControlHost* Owner, TControl* Parent = nullptr);
};
