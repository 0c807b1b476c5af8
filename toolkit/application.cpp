#include "toolkit/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>

TApplication* Application = nullptr;

namespace {
// Hints appear after the pointer has rested this long on a control.
constexpr int HintDelayMs = 500;

class TToolkitStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    if (Hint == SH_ToolTip_WakeUpDelay) return HintDelayMs;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

// The file name under which the process was started, without directory and extension.
std::string TitleFrom(const char* Argv0) {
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
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') Message += '.';
  return Message;
}
}  // namespace

// Input held back while a handler computes: each event is cloned and swallowed, and later
// posted again to the window it was meant for, in the order it came.
class TApplication::TInputQueue : public QObject {
 public:
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    if (!Holding || !Event->spontaneous() || !IsInput(Event->type())) return false;
    Held.push_back({QPointer<QObject>(Receiver), std::unique_ptr<QEvent>(Event->clone())});
    return true;
  }

  void Release() {
    std::vector<THeld> held;
    held.swap(Held);
    for (THeld& h : held) {
      if (h.Receiver) QCoreApplication::postEvent(h.Receiver, h.Event.release());
    }
  }

  bool Holding = false;

 private:
  static bool IsInput(QEvent::Type Type) {
    switch (Type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }

  struct THeld {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
  };
  std::vector<THeld> Held;
};

// Application.

TApplication::TApplication(int& Argc, char** Argv)
    : TComponent(nullptr), Title_(TitleFrom(Argc > 0 ? Argv[0] : nullptr)) {
  Qt_ = std::make_unique<QApplication>(Argc, Argv);
  Qt_->setStyle(new TToolkitStyle);
  HeldInput_ = std::make_unique<TInputQueue>();
  Qt_->installEventFilter(HeldInput_.get());
  Qt_->setQuitOnLastWindowClosed(false);
  Application = this;
}

TApplication::~TApplication() {
  DestroyComponents();
  Qt_->removeEventFilter(HeldInput_.get());
  Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::ReleaseForm(TForm* Form) {
  if (MainForm_ == Form) MainForm_ = nullptr;
  delete Form;
}

void TApplication::Run() {
  if (!Terminated_ && MainForm_ != nullptr) Qt_->exec();
}

void TApplication::Terminate() {
  Terminated_ = true;
  QCoreApplication::quit();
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
  if (--HandlerDepth_ == 0) HeldInput_->Release();
}

void TApplication::ShowException(const std::exception& E) {
  ShowException(E.what());
}

void TApplication::ShowException(const std::string& Message) {
  MessageBox(WithFullStop(Message), Title_, MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, int Flags) {
  const QMessageBox::Icon icon =
      (Flags & MB_ICONSTOP) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon;
  QMessageBox box(icon, QString::fromStdString(Caption), QString::fromStdString(Text),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec();
}

void TApplication::ProcessPaintEvents() {
  // The window system counts a close request as input, so input is held back here rather than
  // excluded from the event loop.
  const bool outer = !HeldInput_->Holding;
  HeldInput_->Holding = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (outer) HeldInput_->Holding = false;
}
