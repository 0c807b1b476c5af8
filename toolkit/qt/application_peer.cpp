// The application object's event loop on Qt: running it, one step of a modal loop, the input
// held back while a handler computes, and the message box.
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QWindow>
#include <deque>
#include <memory>
#include <vector>

#include "toolkit/qt/widgets.h"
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
    // A replayed event is sent by the program, not by the window system, yet it is the user's
    // input all the same: it must meet the form's keys as it would have when it came.
    const bool replayed = Replaying_ > 0 && !Holding;
    if ((!Event->spontaneous() && !replayed) || !IsInput(Event->type())) return false;
    // Escape is the one key that acts while input is held: it asks the handler to stop, and
    // drops what was held with it, which a user who presses Escape no longer wants.
    if (Holding && IsEscape(Event)) {
      if (Event->type() == QEvent::KeyPress) {
        StopRequested = true;
        Held_.clear();
      }
      return true;
    }
    // A replayed event reaches its widget through its window: that second delivery is its own.
    if (!replayed && (Holding || !Held_.empty())) {
      // A menu asked for now would open only later, where the pointer no longer is, and hold back
      // the keys typed meanwhile until it closed: the request is dropped, as input for a window
      // that a modal box blocks is.
      if (IsMenuRequest(Event)) return true;
      // A double click replays as the two clicks it was made of: the second press is kept as a
      // plain press, and the event that marks the double click goes.
      if (Event->type() != QEvent::MouseButtonDblClick) Held_.push_back(Hold(Receiver, Event));
      return true;
    }
    return PreviewByForm(Receiver, Event);
  }

  bool Holding = false;
  bool StopRequested = false;

  // Starts replaying what is held, through the event loop.
  void Release() {
    if (Held_.empty() || ReplayPosted_) return;
    ReplayPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(ReplayNextType));
  }

 private:
  static inline const QEvent::Type ReplayNextType =
      static_cast<QEvent::Type>(QEvent::registerEventType());

  void ReplayNext() {
    // While a handler computes, the queue waits; the handler's end releases it again.
    if (Holding || Held_.empty()) return;
    THeld next = std::move(Held_.front());
    Held_.pop_front();
    if (next.Receiver && !BlockedByModalWindow(next.Receiver)) {
      const std::unique_ptr<QEvent> event = next.Make();
      ++Replaying_;
      QCoreApplication::sendEvent(next.Receiver, event.get());
      --Replaying_;
    }
    Release();
  }

  // The right button's presses, releases and double clicks, and the window system's menu key.
  static bool IsMenuRequest(const QEvent* Event) {
    const auto* mouse = dynamic_cast<const QMouseEvent*>(Event);
    return Event->type() == QEvent::ContextMenu ||
           (mouse != nullptr && mouse->button() == Qt::RightButton);
  }

  static bool IsEscape(const QEvent* Event) {
    const auto* key = dynamic_cast<const QKeyEvent*>(Event);
    return key != nullptr && key->key() == Qt::Key_Escape;
  }

  // A key pressed in a form, or a mouse side button pressed over it, goes to the form first.
  static bool PreviewByForm(QObject* Receiver, QEvent* Event) {
    auto* widget = qobject_cast<QWidget*>(Receiver);
    if (widget == nullptr) return false;
    auto* form = dynamic_cast<TFormWidget*>(widget->window());
    if (form == nullptr) return false;
    std::uint16_t key = 0;
    Qt::KeyboardModifiers modifiers;
    if (Event->type() == QEvent::KeyPress) {
      const auto* press = static_cast<QKeyEvent*>(Event);
      key = KeyCode(press->key());
      modifiers = press->modifiers();
    } else if (Event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(Event);
      key = press->button() == Qt::BackButton      ? VK_BROWSER_BACK
            : press->button() == Qt::ForwardButton ? VK_BROWSER_FORWARD
                                                   : 0;
      modifiers = press->modifiers();
    }
    if (key == 0) return false;
    TShiftState shift;
    shift.Shift = modifiers & Qt::ShiftModifier;
    shift.Ctrl = modifiers & Qt::ControlModifier;
    shift.Alt = modifiers & Qt::AltModifier;
    return form->PreviewKey(key, shift);
  }

  static std::uint16_t KeyCode(int Key) {
    switch (Key) {
      case Qt::Key_Escape:
        return VK_ESCAPE;
      case Qt::Key_Left:
        return VK_LEFT;
      case Qt::Key_Right:
        return VK_RIGHT;
      case Qt::Key_Back:
        return VK_BROWSER_BACK;
      case Qt::Key_Forward:
        return VK_BROWSER_FORWARD;
      case Qt::Key_C:
        return VK_C;
      case Qt::Key_V:
        return VK_V;
      default:
        return 0;
    }
  }

  // A held event. A mouse event is kept as its values and made again when it is replayed: Qt's
  // pointer events share their point with the device, which every later event rewrites.
  struct THeld {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event;
    QEvent::Type MouseType = QEvent::None;
    QPointF Position, ScenePosition, GlobalPosition;
    Qt::MouseButton Button = Qt::NoButton;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    const QPointingDevice* Device = nullptr;
    quint64 Timestamp = 0;

    std::unique_ptr<QEvent> Make() {
      if (MouseType == QEvent::None) return std::move(Event);
      auto mouse = std::make_unique<QMouseEvent>(MouseType, Position, ScenePosition, GlobalPosition,
                                                 Button, Buttons, Modifiers, Device);
      mouse->setTimestamp(Timestamp);
      return mouse;
    }
  };

  static THeld Hold(QObject* Receiver, const QEvent* Event) {
    THeld held;
    held.Receiver = Receiver;
    const auto* mouse = dynamic_cast<const QMouseEvent*>(Event);
    if (mouse == nullptr) {
      held.Event.reset(Event->clone());
      return held;
    }
    held.MouseType = mouse->type();
    held.Position = mouse->position();
    held.ScenePosition = mouse->scenePosition();
    held.GlobalPosition = mouse->globalPosition();
    held.Button = mouse->button();
    held.Buttons = mouse->buttons();
    held.Modifiers = mouse->modifiers();
    held.Device = mouse->pointingDevice();
    held.Timestamp = mouse->timestamp();
    return held;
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

  std::deque<THeld> Held_;
  bool ReplayPosted_ = false;
  int Replaying_ = 0;
};

// A word of a message box's text wider than half the screen is shortened in its middle: the box
// wraps only between words, and an echoed text with no space in it (a limit typed with 400
// digits) would make the box wider than the screen and cut its end off.
QString FittingText(const QString& Text, const QFont& Font, const QScreen* Screen) {
  if (Screen == nullptr) return Text;
  const int widest = Screen->availableGeometry().width() / 2;
  const QFontMetrics metrics(Font);
  QStringList words = Text.split(u' ');
  for (QString& word : words) {
    if (metrics.horizontalAdvance(word) > widest) {
      word = metrics.elidedText(word, Qt::ElideMiddle, widest);
    }
  }
  return words.join(u' ');
}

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

  bool TakeStopRequest() override {
    const bool requested = HeldInput_.StopRequested;
    HeldInput_.StopRequested = false;
    return requested;
  }

  int MessageBox(const std::string& Text, const std::string& Caption, bool StopIcon) override {
    // The window that was active has the keyboard again when the box closes.
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(StopIcon ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromStdString(Caption), QString(), QMessageBox::Ok, active);
    box.setText(FittingText(QString::fromStdString(Text), box.font(), box.screen()));
    box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    if (active && active->isVisible()) active->activateWindow();
    return result;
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
