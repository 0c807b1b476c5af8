// Top-level windows built from fixed layouts: their settings, showing (modally or not), painting
// and the synchronous update of what is marked as changed; the handlers are the forms' own, and
// the event loop is the application object's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/controls.h"
#include "toolkit/graphics.h"

class TFormPeer;

class TForm : public TComponent, public TControlHost {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // Layout settings.
  void SetCaption(const std::string& Caption);
  void SetClientSize(int Width, int Height);
  void SetColor(TColor Color);
  void SetFont(const TFont& Font) { Font_ = Font; }
  const TFont& Font() const { return Font_; }
  // The title bar's minimise box; the window never has a maximise box and cannot be resized.
  void SetMinimizeBox(bool Value);
  void SetVisible(bool Value) { Visible_ = Value; }
  void SetActiveControl(TControl* Control) { ActiveControl_ = Control; }
  void SetIcon(const char* const* Xpm);

  int ClientWidth() const;
  int ClientHeight() const;
  // The window's canvas, valid only during OnPaint.
  TCanvas* Canvas() const { return Canvas_; }

  void Show();
  void Close();
  // Shows the form modally, runs the event loop until it closes and returns its modal result.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return ModalResult_; }
  void SetModalResult(TModalResult Value) { ModalResult_ = Value; }
  // Paints at once every part of the window that is marked as changed, and nothing else.
  void Update();

  // Runs the creation event; the window then shows itself if its layout marks it visible.
  void AfterConstruction();

  TNotifyEvent OnCreate;
  TNotifyEvent OnPaint;
  // With KeyPreview set, OnKeyDown sees every key pressed in the form before the control with
  // the focus does.
  void SetKeyPreview(bool Value) { KeyPreview_ = Value; }
  TKeyEvent OnKeyDown;

 private:
  friend class TNativeAccess;

  // The control host, for the controls.
  TComponent* HostComponent() override { return this; }
  TWidgetPeer* ClientPeer() override;
  const TFont& HostFont() const override { return Font_; }
  void AddControl(TControl* Control) override;
  void RemoveControl(TControl* Control) override;
  void UpdateHost() override { Update(); }
  void Dispatch(const std::function<void()>& Handler) override;
  void SetHostModalResult(TModalResult Value) override { ModalResult_ = Value; }
  TControl* FocusLostToDisable() const override { return FocusLostToDisable_; }
  void SetFocusLostToDisable(TControl* Control) override { FocusLostToDisable_ = Control; }

  // The window's own events.
  void Paint(TCanvas& Canvas);
  void KeyEnter();
  bool PreviewKey(std::uint16_t Key, TShiftState Shift);
  bool CloseRequested();
  void ApplyTabOrder();
  void PlaceAtFirstShow();

  std::unique_ptr<TFormPeer> Peer_;
  std::vector<TControl*> Controls_;
  TControl* ActiveControl_ = nullptr;
  TControl* FocusLostToDisable_ = nullptr;
  TCanvas* Canvas_ = nullptr;
  TFont Font_;
  bool Visible_ = false;
  bool Placed_ = false;
  bool InModalLoop_ = false;
  bool KeyPreview_ = false;
  TModalResult ModalResult_ = mrNone;
};
