// The application object: creates the forms, runs the event loop, and shows every error that
// leaves a handler; what the handlers do is left to the forms.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/classes.h"
#include "toolkit/forms.h"

class TApplicationPeer;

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
