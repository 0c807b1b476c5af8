// The application object's event loop on Qt: running it, one step of a modal loop, the input
// held back while a handler computes, and the message box.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QWindow>
#include <deque>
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

// Input held back while a handler computes, replayed afterwards as a message queue would deliver
// it: one event at a time, in the order it came, each through the event loop of the moment (a
// modal box's loop included). Input that arrives while older input still waits joins the end of
// the queue, and a replayed event that starts another long handler holds the rest back again.
class TInputQueue : public QObject {
 public:
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    if (Receiver == this && Event->type() == ReplayNextType) {
      ReplayPosted_ = false;
      ReplayNext();
      return true;
    }
    if (!Event->spontaneous() || !IsInput(Event->type())) return false;
    // A replayed event reaches its widget through its window: that second delivery is its own.
    if (Replaying_ > 0 && !Holding) return false;
    if (!Holding && Held_.empty()) return false;
    Held_.push_back({QPointer<QObject>(Receiver), std::unique_ptr<QEvent>(Event->clone())});
    return true;
  }

  // Starts replaying what is held, through the event loop.
  void Release() {
    if (Held_.empty() || ReplayPosted_) return;
    ReplayPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(ReplayNextType));
  }

  bool Holding = false;

 private:
  static inline const QEvent::Type ReplayNextType =
      static_cast<QEvent::Type>(QEvent::registerEventType());

  void ReplayNext() {
    // While a handler computes, the queue waits; the handler's end releases it again.
    if (Holding || Held_.empty()) return;
    THeld next = std::move(Held_.front());
    Held_.pop_front();
    if (next.Receiver && !BlockedByModalWindow(next.Receiver)) {
      ++Replaying_;
      QCoreApplication::sendEvent(next.Receiver, next.Event.get());
      --Replaying_;
    }
    Release();
  }

  // Input for a window that a modal window now blocks is dropped, as the window system drops it.
  static bool BlockedByModalWindow(QObject* Receiver) {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr) return false;
    const QWindow* window = qobject_cast<QWindow*>(Receiver);
    if (const auto* widget = qobject_cast<QWidget*>(Receiver)) {
      window = widget->window()->windowHandle();
    }
    for (; window != nullptr; window = window->transientParent()) {
      if (window == modal) return false;
    }
    return true;
  }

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
  std::deque<THeld> Held_;
  bool ReplayPosted_ = false;
  int Replaying_ = 0;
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
