/*
 * Drives the forms with synthetic input and reads back what their native widgets show. Pointer
 * input goes to the control's top-level window at the point mapped into that window, while keys go
 * to the control's widget directly. Each watcher class keeps its state behind State_, hooks in
 * from its constructor (a 5 ms timer, or an event filter that the destructor removes), and records
 * only while it lives and an event loop runs, for example inside ProcessEvents or a modal box's
 * loop. Pictures from grabs and files pass through PictureOf.
 */
#include "tests/support/testkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "toolkit/forms.h"
#include "tests/support/native.h"
#include "toolkit/qt/qt_colour.h"

namespace testkit {
namespace {
// QTest::qWait runs the event loop for this long rather than only sleeping, so anything posted or
// scheduled within the window gets handled.
constexpr int PaintSettleMs = 20;

// Returns NoButton for any value outside the three enumerators.
Qt::MouseButton QtButton(TMouseButton Button) {
  switch (Button) {
    case TMouseButton::mbLeft:
      return Qt::LeftButton;
    case TMouseButton::mbRight:
      return Qt::RightButton;
    case TMouseButton::mbMiddle:
      return Qt::MiddleButton;
  }
  return Qt::NoButton;
}

// Converting to RGB32 first gives every source format one pixel layout before ColourValue. Pixels
// are stored row-major, the order TPicture::At reads: with Width 3, pixel (1, 2) is at index 2 * 3
// + 1 = 7.
TPicture PictureOf(const QImage& Image) {
  TPicture p;
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB32);
  p.Width = rgb.width();
  p.Height = rgb.height();
  // Casting to size_t before multiplying keeps Width * Height from overflowing int.
  p.Pixels.reserve(std::size_t(p.Width) * p.Height);
  for (int y = 0; y < p.Height; ++y) {
    for (int x = 0; x < p.Width; ++x) p.Pixels.push_back(ColourValue(rgb.pixel(x, y)));
  }
  return p;
}
}  // namespace

void ProcessEvents() {
  // Widget repaints are scheduled a few milliseconds ahead, so wait for them too.
  QTest::qWait(PaintSettleMs);
}

// Pointer events enter through the window, as the window system delivers them, so that modal
// windows block them and a pressed picture keeps the pointer until the release.
QWindow* WindowOf(TControl* Control) {
  return NativeWidget(Control)->window()->windowHandle();
}

// Maps a point in the control's own coordinates to its top-level widget's coordinates without
// clipping, so points outside the control stay outside: a control at (10, 20) in its window maps
// (-5, 4) to (5, 24).
QPoint InWindow(TControl* Control, int X, int Y) {
  return NativeWidget(Control)->mapTo(NativeWidget(Control)->window(), QPoint(X, Y));
}

// rect() starts at (0, 0), so for a 75 by 25 control the click lands at (37, 12). ProcessEvents
// afterwards lets the handlers and repaints run before the test checks the result.
void Click(TControl* Control) {
  const QPoint centre = NativeWidget(Control)->rect().center();
  QTest::mouseClick(WindowOf(Control), Qt::LeftButton, Qt::NoModifier,
                    InWindow(Control, centre.x(), centre.y()));
  ProcessEvents();
}

// Unlike Click, Press, Move and Release do not wait afterwards; a test calls ProcessEvents when it
// needs pending paints to have run.
void Press(TControl* Control, TMouseButton Button, int X, int Y) {
  QTest::mousePress(WindowOf(Control), QtButton(Button), Qt::NoModifier, InWindow(Control, X, Y));
}

void Move(TControl* Control, int X, int Y) {
  QTest::mouseMove(WindowOf(Control), InWindow(Control, X, Y));
}

void Release(TControl* Control, TMouseButton Button, int X, int Y) {
  QTest::mouseRelease(WindowOf(Control), QtButton(Button), Qt::NoModifier, InWindow(Control, X, Y));
}

// Only a line edit is cleared first; any other widget receives the keys on top of what it already
// holds.
void TypeText(TControl* Control, const std::string& Text) {
  auto* edit = qobject_cast<QLineEdit*>(NativeWidget(Control));
  if (edit != nullptr) edit->clear();
  QTest::keyClicks(NativeWidget(Control), QString::fromStdString(Text));
}

// These key helpers send to the control's widget directly, whichever widget has the focus.
void KeyEnter(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Return);
}
void KeyEscape(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Escape);
}
void KeyTab(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Tab);
}
void KeySpace(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Space);
}
void KeyAltLeft(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Left, Qt::AltModifier);
}
void KeyAltRight(TControl* Control) {
  QTest::keyClick(NativeWidget(Control), Qt::Key_Right, Qt::AltModifier);
}

void SideButton(TControl* Control, bool Forward) {
  const QPoint centre = NativeWidget(Control)->rect().center();
  QTest::mouseClick(WindowOf(Control), Forward ? Qt::ForwardButton : Qt::BackButton, Qt::NoModifier,
                    InWindow(Control, centre.x(), centre.y()));
  ProcessEvents();
}

// Returns the first candidate whose widget is the application's focus widget; an empty list or no
// match gives null.
TControl* FocusedAmong(const std::vector<TControl*>& Candidates) {
  for (TControl* c : Candidates) {
    if (NativeWidget(c) == QApplication::focusWidget()) return c;
  }
  return nullptr;
}

// State_ owns the timer, so destroying the watcher destroys the timer and ends the polling before
// the records go.
struct TBoxWatcher::TState {
  QTimer Timer;
  std::vector<TBoxRecord> Boxes;
};

TBoxWatcher::TBoxWatcher() : State_(std::make_unique<TState>()) {
  // Every 5 ms, only while some event loop runs, checks whether the active modal widget is a
  // visible QMessageBox. If it is, the lambda records the box and then sends it Return. Other
  // kinds of modal dialog are ignored.
  QObject::connect(&State_->Timer, &QTimer::timeout, [state = State_.get()] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    TBoxRecord record;
    record.Caption = box->windowTitle().toStdString();
    record.Text = box->text().toStdString();
    // StopIcon is set only for the Critical icon; Warning, Information and Question leave both
    // flags false.
    record.StopIcon = box->icon() == QMessageBox::Critical;
    record.NoIcon = box->icon() == QMessageBox::NoIcon;
    record.ButtonCount = int(box->buttons().size());
    record.Width = box->frameGeometry().width();
    record.ScreenWidth = box->screen()->availableGeometry().width();
    state->Boxes.push_back(record);
    QTest::keyClick(box, Qt::Key_Return);
  });
  State_->Timer.start(5);
}

TBoxWatcher::~TBoxWatcher() = default;

const std::vector<TBoxRecord>& TBoxWatcher::Boxes() const {
  return State_->Boxes;
}

// Paints with the same text as the last record are dropped, so painted texts A, A, B, A are
// recorded as A, B, A. The filter returns false, so the label still paints.
struct TPaintedTexts::TState : QObject {
  QLabel* Label = nullptr;
  std::vector<std::string> Texts;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == Label && Event->type() == QEvent::Paint) {
      const std::string text = Label->text().toStdString();
      if (Texts.empty() || Texts.back() != text) Texts.push_back(text);
    }
    return false;
  }
};

TPaintedTexts::TPaintedTexts(TLabel* Label) : State_(std::make_unique<TState>()) {
  State_->Label = qobject_cast<QLabel*>(NativeWidget(Label));
  State_->Label->installEventFilter(State_.get());
}

// Removing the filter here stops the label from calling into the state once the watcher is gone.
TPaintedTexts::~TPaintedTexts() {
  State_->Label->removeEventFilter(State_.get());
}

const std::vector<std::string>& TPaintedTexts::Texts() const {
  return State_->Texts;
}

// Polls every 5 ms until the form's widget is visible. It then stops the timer, queues it for
// deletion with deleteLater, which frees it only after control returns to the event loop, and runs
// Action once.
void WhenShown(TForm* Form, std::function<void()> Action) {
  // The timer belongs to the form's window, so that it ends with the form even when the form is
  // never shown, and never reaches into a later test.
  QWidget* window = NativeWidget(Form);
  auto* timer = new QTimer(window);
  QObject::connect(timer, &QTimer::timeout, [timer, window, Action] {
    if (!window->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    Action();
  });
  timer->start(5);
}

// A zero-interval single shot runs the action as soon as an event loop next processes events,
// never from inside this call.
void Later(std::function<void()> Action) {
  QTimer::singleShot(0, std::move(Action));
}

// Counts every paint of the widget while the counter lives, including paints the test did not
// cause.
struct TPaintCounter::TState : QObject {
  QWidget* Widget = nullptr;
  int Count = 0;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == Widget && Event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

TPaintCounter::TPaintCounter(TControl* Control) : State_(std::make_unique<TState>()) {
  State_->Widget = NativeWidget(Control);
  State_->Widget->installEventFilter(State_.get());
}

TPaintCounter::~TPaintCounter() {
  State_->Widget->removeEventFilter(State_.get());
}

int TPaintCounter::Count() const {
  return State_->Count;
}

// A double-click event is logged as a press. A move carries mbLeft only as filler, because a move
// has no button of its own. Events from other buttons, such as the side buttons, are not logged.
struct TPointerLog::TState : QObject {
  QWidget* Widget = nullptr;
  std::vector<TPointerEvent> Events;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != Widget) return false;
    TPointerEvent::TKind kind;
    switch (Event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        kind = TPointerEvent::Press;
        break;
      case QEvent::MouseMove:
        kind = TPointerEvent::Move;
        break;
      case QEvent::MouseButtonRelease:
        kind = TPointerEvent::Release;
        break;
      default:
        return false;
    }
    // The switch above lets only mouse event types reach this point, so the cast matches the
    // event.
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    TMouseButton button = TMouseButton::mbLeft;
    if (kind != TPointerEvent::Move) {
      switch (mouse->button()) {
        case Qt::LeftButton:
          break;
        case Qt::RightButton:
          button = TMouseButton::mbRight;
          break;
        case Qt::MiddleButton:
          button = TMouseButton::mbMiddle;
          break;
        default:
          return false;  // the controls take no other buttons
      }
    }
    // position() is relative to the watched widget; floor rounds toward minus infinity, so -0.5
    // gives -1, where a plain int cast would give 0.
    Events.push_back({kind, button, int(std::floor(mouse->position().x())),
                      int(std::floor(mouse->position().y()))});
    return false;
  }
};

TPointerLog::TPointerLog(TControl* Control) : State_(std::make_unique<TState>()) {
  State_->Widget = NativeWidget(Control);
  State_->Widget->installEventFilter(State_.get());
}

TPointerLog::~TPointerLog() {
  State_->Widget->removeEventFilter(State_.get());
}

// Swapping with an empty vector returns everything logged and leaves the log empty for the next
// call.
std::vector<TPointerEvent> TPointerLog::Take() {
  std::vector<TPointerEvent> events;
  events.swap(State_->Events);
  return events;
}

namespace {
QtMessageHandler PreviousMessageHandler = nullptr;

void WithoutOutsideWindowWarnings(QtMsgType Type, const QMessageLogContext& Context,
                                  const QString& Message) {
  // Drops only warnings that contain this phrase; other messages go on to the handler that was
  // installed before, when there is one.
  if (Type == QtWarningMsg && Message.contains(QLatin1String("occurs outside target window"))) {
    return;
  }
  if (PreviousMessageHandler != nullptr) PreviousMessageHandler(Type, Context, Message);
}
}  // namespace

// The static local runs its initialiser once per process. Later calls therefore cannot install the
// filter again and record it as its own previous handler.
void AllowPointerOutsideWindow() {
  static const bool installed = [] {
    PreviousMessageHandler = qInstallMessageHandler(WithoutOutsideWindowWarnings);
    return true;
  }();
  (void)installed;
}

TPicture Grab(TForm* Form) {
  return PictureOf(NativeWidget(Form)->grab().toImage());
}

// A file that fails to load gives a default TPicture: Width 0, Height 0, no pixels.
TPicture ReadImageFile(const std::string& FileName) {
  QImage image;
  if (!image.load(QString::fromStdString(FileName))) return {};
  return PictureOf(image);
}

// Copies the bitmap's colour values as they stand, with no conversion; a form without a bitmap
// gives an empty picture.
TPicture BitmapOf(TImage* Image) {
  const TBitmap* bitmap = Image->Bitmap();
  if (bitmap == nullptr) return {};
  TPicture p;
  p.Width = bitmap->Width();
  p.Height = bitmap->Height();
  p.Pixels.reserve(std::size_t(p.Width) * p.Height);
  for (int y = 0; y < p.Height; ++y) {
    for (int x = 0; x < p.Width; ++x) p.Pixels.push_back(bitmap->Pixel(x, y));
  }
  return p;
}

void MoveForm(TForm* Form, int X, int Y) {
  NativeWidget(Form)->move(X, Y);
}
int FormLeft(TForm* Form) {
  return NativeWidget(Form)->x();
}
int FormTop(TForm* Form) {
  return NativeWidget(Form)->y();
}
bool FormVisible(TForm* Form) {
  return NativeWidget(Form)->isVisible();
}

bool FormActive(TForm* Form) {
  return QApplication::activeWindow() == NativeWidget(Form);
}

// The wait result is ignored, so a test that needs the window active checks FormActive itself.
void ActivateForm(TForm* Form) {
  NativeWidget(Form)->activateWindow();
  (void)QTest::qWaitForWindowActive(NativeWidget(Form));
}

bool IsModalDialogOf(TForm* Box, TForm* Owner) {
  const QWidget* box = NativeWidget(Box);
  const QWindow* window = box->windowHandle();
  return window != nullptr && box->windowType() == Qt::Dialog && box->isModal() &&
         window->transientParent() == NativeWidget(Owner)->windowHandle();
}

// False whenever some other modal widget is active, including a modal box that this form itself
// opened.
bool FormEnabledForInput(TForm* Form) {
  QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == NativeWidget(Form);
}

// sendEvent delivers synchronously. A QCloseEvent starts out accepted, so the form is hidden
// unless one of its handlers ignores the event.
void CloseBox(TForm* Form) {
  // The close box reaches the window as a spontaneous close event.
  QCloseEvent event;
  QApplication::sendEvent(NativeWidget(Form), &event);
  if (event.isAccepted()) NativeWidget(Form)->hide();
}

// Tries label, then button, then line edit; any other widget gives an empty string.
std::string ShownText(TControl* Control) {
  if (auto* label = qobject_cast<QLabel*>(NativeWidget(Control)))
    return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(NativeWidget(Control))) {
    return button->text().toStdString();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(NativeWidget(Control)))
    return edit->text().toStdString();
  return {};
}

std::string ToolTip(TControl* Control) {
  return NativeWidget(Control)->toolTip().toStdString();
}
}  // namespace testkit
