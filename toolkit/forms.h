// Top-level windows built from fixed layouts, and the application object that creates them, runs
// the event loop and shows every error that leaves a handler; the handlers are the forms' own.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/graphics.h"

class QWidget;
class TFormWidget;

class TForm : public TComponent {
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

  QWidget* Handle() const;

  // Used by the controls and the window.
  void AddControl(TControl* Control);
  TControl* FocusLostToDisable() const { return FocusLostToDisable_; }
  void SetFocusLostToDisable(TControl* Control) { FocusLostToDisable_ = Control; }
  void Paint(TCanvas* Canvas);
  void KeyEnter();
  bool CloseRequested();

 private:
  void ApplyTabOrder();
  void PlaceAtFirstShow();

  TFormWidget* Widget_;
  std::vector<TControl*> Controls_;
  TControl* ActiveControl_ = nullptr;
  TControl* FocusLostToDisable_ = nullptr;
  TCanvas* Canvas_ = nullptr;
  TFont Font_;
  bool Visible_ = false;
  bool Placed_ = false;
  bool InModalLoop_ = false;
  TModalResult ModalResult_ = mrNone;
};
