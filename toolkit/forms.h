// Top-level windows built from fixed layouts, and the application object that creates them, runs
// the event loop and shows every error that leaves a handler; the handlers are the forms' own.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "graphics.h"

class QWidget;
class QApplication;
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

enum TMessageBoxFlags { MB_OK = 0x0, MB_ICONSTOP = 0x10 };

class TApplication : public TComponent {
 public:
  TApplication(int& Argc, char** Argv);
  ~TApplication() override;

  void Initialize();

  // Creates a form of class T owned by the application and stores it in Reference before its
  // creation event runs; the first form created becomes the main form.
  template <class T>
  void CreateForm(T*& Reference) {
    Reference = new T(this);
    if (MainForm_ == nullptr) MainForm_ = Reference;
    Reference->AfterConstruction();
  }
  // Destroys a form at once (the application destroys the rest when it ends).
  void ReleaseForm(TForm* Form);

  TForm* MainForm() const { return MainForm_; }
  // Runs the event loop until the main form has closed.
  void Run();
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

 private:
  class TInputQueue;
  std::unique_ptr<QApplication> Qt_;
  std::unique_ptr<TInputQueue> HeldInput_;
  int HandlerDepth_ = 0;
  TForm* MainForm_ = nullptr;
  std::string Title_;
  bool Terminated_ = false;
};

// The application object, created before the entry routine runs its first step.
extern TApplication* Application;
