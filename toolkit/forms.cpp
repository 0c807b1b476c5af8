#include "forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "qt_colour.h"
#include "sysutils.h"
#include "widgets_p.h"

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

// Form.

TForm::TForm(TComponent* Owner) : TComponent(Owner), Widget_(new TFormWidget(this)) {
  Widget_->setAutoFillBackground(true);
  SetColor(clBlack);
  SetMinimizeBox(true);
}

TForm::~TForm() {
  DestroyComponents();
  delete Widget_;
}

QWidget* TForm::Handle() const {
  return Widget_;
}

void TForm::SetCaption(const std::string& Caption) {
  Widget_->setWindowTitle(QString::fromStdString(Caption));
}

void TForm::SetClientSize(int Width, int Height) {
  Widget_->setFixedSize(Width, Height);
}

void TForm::SetColor(TColor Color) {
  QPalette palette = Widget_->palette();
  palette.setColor(QPalette::Window, QtColour(Color));
  Widget_->setPalette(palette);
}

void TForm::SetMinimizeBox(bool Value) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint;
  if (Value) flags |= Qt::WindowMinimizeButtonHint;
  Widget_->setWindowFlags(flags);
}

void TForm::SetIcon(const char* const* Xpm) {
  Widget_->setWindowIcon(QIcon(QPixmap(Xpm)));
}

int TForm::ClientWidth() const {
  return Widget_->width();
}
int TForm::ClientHeight() const {
  return Widget_->height();
}

void TForm::AddControl(TControl* Control) {
  Controls_.push_back(Control);
}

void TForm::AfterConstruction() {
  ApplyTabOrder();
  Application->HandleEvent([this] {
    if (OnCreate) OnCreate(this);
  });
  if (Visible_) Show();
}

void TForm::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (TControl* c : Controls_) {
    if (c->TabOrder() >= 0) stops.push_back(c);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < stops.size(); ++i) {
    QWidget::setTabOrder(stops[i - 1]->Handle(), stops[i]->Handle());
  }
}

void TForm::PlaceAtFirstShow() {
  if (Placed_) return;
  Placed_ = true;
  Widget_->winId();  // the native window tells the size of its frame
  const QScreen* screen = Widget_->screen();
  if (screen == nullptr) return;
  const QMargins frame = Widget_->windowHandle()->frameMargins();
  const int outerWidth = Widget_->width() + frame.left() + frame.right();
  const int outerHeight = Widget_->height() + frame.top() + frame.bottom();
  const QRect area = screen->geometry();
  Widget_->move(area.left() + std::max(0, (area.width() - outerWidth) / 2),
                area.top() + std::max(0, (area.height() - outerHeight) / 2));
}

void TForm::Show() {
  PlaceAtFirstShow();
  Widget_->show();
  if (ActiveControl_ != nullptr) ActiveControl_->SetFocus();
  Widget_->activateWindow();
}

void TForm::Close() {
  Widget_->close();
}

bool TForm::CloseRequested() {
  if (InModalLoop_) {
    ModalResult_ = mrCancel;
    return false;
  }
  if (Application->MainForm() == this) Application->Terminate();
  return true;
}

TModalResult TForm::ShowModal() {
  ModalResult_ = mrNone;
  Widget_->setWindowModality(Qt::ApplicationModal);
  InModalLoop_ = true;
  Show();
  QEventLoop loop;
  while (ModalResult_ == mrNone && !Application->Terminated()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  InModalLoop_ = false;
  Widget_->hide();
  return ModalResult_;
}

void TForm::Update() {
  // Only what is marked as changed is painted. All of it is marked first and the last repaint
  // paints it in one pass, together with whatever else in the window is waiting to be painted.
  QWidget* last = nullptr;
  QRect lastArea;
  for (TControl* c : Controls_) {
    TRect area;
    if (!c->TakeChangedArea(area) || !c->Handle()->isVisible()) continue;
    if (last != nullptr) last->update(lastArea);
    last = c->Handle();
    lastArea = QRect(area.Left, area.Top, area.Width, area.Height);
  }
  if (last != nullptr) last->repaint(lastArea);
}

void TForm::Paint(TCanvas* Canvas) {
  Canvas_ = Canvas;
  Application->HandleEvent([this] {
    if (OnPaint) OnPaint(this);
  });
  Canvas_ = nullptr;
}

void TForm::KeyEnter() {
  // A button with the focus takes Enter itself; otherwise the default button does.
  for (TControl* c : Controls_) {
    auto* button = dynamic_cast<TButton*>(c);
    if (button != nullptr && button->Focused() && button->Enabled()) {
      button->Click();
      return;
    }
  }
  for (TControl* c : Controls_) {
    auto* button = dynamic_cast<TButton*>(c);
    if (button != nullptr && button->Default() && button->Enabled() && button->Visible()) {
      button->Click();
      return;
    }
  }
}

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
