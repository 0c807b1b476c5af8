// The application object's event loop on Qt: running it, one step of a modal loop, the input
// held back while a handler computes, and the message box.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <memory>
#include <vector>

#include "toolkit/widgetset.h"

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

// Input held back while a handler computes: each event is cloned and swallowed, and later
// posted again to the window it was meant for, in the order it came.
class TInputQueue : public QObject {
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

class TQtApplicationPeer : public TApplicationPeer {
 public:
  TQtApplicationPeer(int& Argc, char** Argv) : Qt_(Argc, Argv) {
    Qt_.setStyle(new TToolkitStyle);
    Qt_.installEventFilter(&HeldInput_);
    Qt_.setQuitOnLastWindowClosed(false);
  }
  ~TQtApplicationPeer() override { Qt_.removeEventFilter(&HeldInput_); }

  void Run() override { Qt_.exec(); }
  void Quit() override { QCoreApplication::quit(); }
  void HandleMessage() override { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

  void ProcessEventsHoldingInput() override {
    // The window system counts a close request as input, so input is held back here rather
    // than excluded from the event loop.
    const bool outer = !HeldInput_.Holding;
    HeldInput_.Holding = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (outer) HeldInput_.Holding = false;
  }

  void ReleaseHeldInput() override { HeldInput_.Release(); }

  int MessageBox(const std::string& Text, const std::string& Caption, bool StopIcon) override {
    QMessageBox box(StopIcon ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromStdString(Caption), QString::fromStdString(Text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
  }

 private:
  QApplication Qt_;
  TInputQueue HeldInput_;
};
}  // namespace

namespace widgetset {
std::unique_ptr<TApplicationPeer> CreateApplication(int& Argc, char** Argv) {
  return std::make_unique<TQtApplicationPeer>(Argc, Argv);
}
}  // namespace widgetset
