// Top-level windows and the application object that runs them: the forms' settings, showing
// (modally or not), painting and the synchronous update of what is marked as changed; the event
// loop, the one dispatch of every handler and the error box. The two are one unit because each
// needs the other: the application creates and closes forms, a form dispatches through it.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/controls.h"
#include "toolkit/graphics.h"

class TApplicationPeer;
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

enum TMessageBoxFlags { MB_OK = 0x0, MB_ICONSTOP = 0x10 };

class TApplication : public TComponent {
 public:
  TApplication(int& Argc, char** Argv);
  ~TApplication() override;

  void Initialize();

  // Creates a form of class T owned by the application and stores it in Reference before its
  // creation event runs. The first form created, or the first after the main form was
  // released, becomes the main form, and a run begins anew with it.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (MainForm_ == nullptr) {
      MainForm_ = Reference;
      Terminated_ = false;
    }
    Reference->AfterConstruction();
  }
  // Destroys a form at once (the application destroys the rest when it ends).
  void ReleaseForm(TForm* Form);

  TForm* MainForm() const { return MainForm_; }
  // Runs the event loop until the main form has closed.
  void Run();
  // Handles one event, waiting for one if none is pending: the step of a modal loop.
  void HandleMessage();
  // True once the main form has been asked to close.
  bool Terminated() const { return Terminated_; }
  void Terminate();

  // The title derived from the file name under which the process was started.
  const std::string& Title() const { return Title_; }

  // The one dispatch of every event that reaches a handler: an exception that leaves the handler
  // is shown in the error box and the event loop goes on.
  void HandleEvent(const std::function<void()>& Handler);
  void ShowException(const std::exception& E);
  void ShowException(const std::string& Message);
  int MessageBox(const std::string& Text, const std::string& Caption, int Flags);

  // Lets the windows repaint and the main form's close request through while a handler runs a
  // long computation. Pointer and key input that arrives meanwhile is held back and handled, in
  // its order, once the outermost handler has returned. Returns at once.
  void ProcessPaintEvents();
  // True once after the user pressed Escape during ProcessPaintEvents: the one key that acts
  // while a handler computes. That Escape is not handled again afterwards.
  bool TakeStopRequest();

 private:
  std::unique_ptr<TApplicationPeer> Peer_;
  int HandlerDepth_ = 0;
  TForm* MainForm_ = nullptr;
  std::string Title_;
  bool Terminated_ = false;
};

// The application object, created before the entry routine runs its first step.
extern TApplication* Application;
