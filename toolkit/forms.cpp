#include "toolkit/forms.h"
#include "toolkit/application.h"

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

#include "toolkit/qt/qt_colour.h"
#include "toolkit/qt/widgets.h"
#include "toolkit/sysutils.h"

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
