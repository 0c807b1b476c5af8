/*
 * Implements the application object: the constructor publishes itself through the global
 * Application and takes the decimal separator from the window system. Every event handler runs
 * inside HandleEvent, which turns any exception that escapes into an error box titled with the
 * program's file name. HandlerDepth_ counts nested handlers, so input held back by
 * ProcessPaintEvents is released only when the outermost one returns. Run enters the window
 * system's loop only while a main form exists and Terminate has not been called.
 */
#include "toolkit/forms.h"

#include "toolkit/sysutils.h"
#include "toolkit/widgetset.h"

TApplication* Application = nullptr;

namespace {
// The file name under which the process was started, without directory and extension.
std::string TitleFrom(const char* Argv0) {
  // For example "/usr/bin/viewer.bin" loses its directory and then ".bin", giving "viewer"; a name
  // like ".rc" keeps its leading dot.
  std::string name = Argv0 != nullptr ? Argv0 : "";
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// An error's message as the error box shows it: with a full stop added when its last character
// sorts after "." in character code order.
std::string WithFullStop(std::string Message) {
  // "Disk full" gains a full stop and so does "Error 5", since digits sort after "."; "Stopped."
  // and "failed (3)" are left alone.
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += '.';
  return Message;
}
}  // namespace

TApplication::TApplication(int& Argc, char** Argv)
    : TComponent(nullptr),
      Peer_(widgetset::CreateApplication(Argc, Argv)),
      Title_(TitleFrom(Argc > 0 ? Argv[0] : nullptr)) {
  Application = this;
  SetDecimalSeparator(widgetset::DecimalSeparator());
}

TApplication::~TApplication() {
  DestroyComponents();
  Peer_.reset();
  Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::ReleaseForm(TForm* Form) {
  if (MainForm_ == Form) MainForm_ = nullptr;
  delete Form;
}

void TApplication::Run() {
  if (!Terminated_ && MainForm_ != nullptr) Peer_->Run();
}

void TApplication::HandleMessage() {
  Peer_->HandleMessage();
}

void TApplication::Terminate() {
  Terminated_ = true;
  Peer_->Quit();
}

void TApplication::HandleEvent(const std::function<void()>& Handler) {
  ++HandlerDepth_;
  try {
    Handler();
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(std::string("Unknown error"));
  }
  // The count drops after the catch blocks, so a handler that throws still lets held input go.
  if (--HandlerDepth_ == 0) Peer_->ReleaseHeldInput();
}

void TApplication::ShowException(const std::exception& E) {
  ShowException(E.what());
}

void TApplication::ShowException(const std::string& Message) {
  MessageBox(WithFullStop(Message), Title_, MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  return Peer_->MessageBox(Text, Caption, (Flags & MB_ICONSTOP) != 0);
}

void TApplication::ProcessPaintEvents() {
  Peer_->ProcessEventsHoldingInput();
}

bool TApplication::TakeStopRequest() {
  return Peer_->TakeStopRequest();
}
