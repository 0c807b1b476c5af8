#include "toolkit/controls.h"
#include "toolkit/application.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "toolkit/bmp_file.h"
#include "toolkit/forms.h"
#include "toolkit/qt/qt_colour.h"
#include "toolkit/qt/widgets.h"

namespace {
// Hints appear after the pointer has rested this long on a control, and stay this long.
constexpr int HintDurationMs = 2500;
}  // namespace

TComponent::TComponent(TComponent* Owner) : Owner_(Owner) {
  if (Owner_ != nullptr) Owner_->Components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (Owner_ != nullptr) {
    auto& siblings = Owner_->Components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!Components_.empty()) delete Components_.back();  // each removes itself
}

TControl::TControl(TForm* Owner, TControl* Parent)
    : TComponent(Owner),
      Form_(Owner),
      ParentWidget_(Parent != nullptr ? Parent->Handle() : Owner->Handle()) {
  Font_ = Owner->Font();
}

TControl::~TControl() {
  delete Widget_;
}

void TControl::Attach(QWidget* Widget) {
  Widget_ = Widget;
  Form_->AddControl(this);
  ApplyFont();
  Widget_->show();
}

void TControl::SetLeft(int Value) {
  SetBounds(Value, Top_, Width_, Height_);
}
void TControl::SetTop(int Value) {
  SetBounds(Left_, Value, Width_, Height_);
}
void TControl::SetWidth(int Value) {
  SetBounds(Left_, Top_, Value, Height_);
}
void TControl::SetHeight(int Value) {
  SetBounds(Left_, Top_, Width_, Value);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
  Left_ = Left;
  Top_ = Top;
  Width_ = Width;
  Height_ = Height;
  ApplyBounds();
}

void TControl::ApplyBounds() {
  Widget_->setGeometry(Left_, Top_, std::max(Width_, 0), std::max(Height_, 0));
}

bool TControl::Enabled() const {
  return Widget_->isEnabled();
}
void TControl::SetEnabled(bool Value) {
  // A control that loses the focus because it is disabled gets it back when it is enabled again,
  // unless the focus has moved on by the user's doing meanwhile: the button that started a
  // render has the focus again after it.
  if (!Value && Focused()) Form_->SetFocusLostToDisable(this);
  Widget_->setEnabled(Value);
  if (Value && Form_->FocusLostToDisable() == this) {
    Form_->SetFocusLostToDisable(nullptr);
    SetFocus();
  }
}

void TControl::SetVisible(bool Value) {
  Visible_ = Value;
  Widget_->setVisible(Value);
  ApplyBounds();
}

void TControl::SetHint(const std::string& Hint) {
  Widget_->setToolTip(QString::fromStdString(Hint));
  Widget_->setToolTipDuration(HintDurationMs);
}

void TControl::SetFont(const TFont& Font) {
  Font_ = Font;
  ApplyFont();
}

void TControl::ApplyFont() {
  Widget_->setFont(QtFont(Font_));
  // The font colour holds while the control is enabled; a disabled one keeps the greyed look.
  QPalette palette = Widget_->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, QtColour(Font_.Color));
    palette.setColor(group, QPalette::Text, QtColour(Font_.Color));
    palette.setColor(group, QPalette::ButtonText, QtColour(Font_.Color));
  }
  Widget_->setPalette(palette);
}

bool TControl::Focused() const {
  return Widget_->hasFocus();
}
void TControl::SetFocus() {
  Widget_->setFocus(Qt::OtherFocusReason);
}

void TControl::Update() {
  Form_->Update();
}

bool TControl::TakeChangedArea(TRect&) {
  return false;
}

// Picture.

TImage::TImage(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(new TImageWidget(this, ParentWidget()));
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
  if (!Canvas_) {
    // The first use of the canvas gives the picture a bitmap of the control's size. It holds
    // 32-bit RGB, so every colour value is kept exactly.
    Bitmap_ =
        std::make_unique<QImage>(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_RGB32);
    Bitmap_->fill(Qt::white);
    Canvas_ = std::make_unique<TCanvas>(Bitmap_.get());
    ShowBitmap();
  }
  return Canvas_.get();
}

void TImage::LoadBitmap(const unsigned char* Data, std::size_t Size) {
  QImage loaded;
  loaded.loadFromData(Data, static_cast<int>(Size), "BMP");
  Bitmap_ = std::make_unique<QImage>(loaded.convertToFormat(QImage::Format_RGB32));
  Canvas_ = std::make_unique<TCanvas>(Bitmap_.get());
  ShowBitmap();
}

void TImage::ShowBitmap() {
  // A picture with a bitmap covers its whole rectangle, so the window need not paint beneath it;
  // that keeps the update after each rendered column down to the column itself.
  Handle()->setAttribute(Qt::WA_OpaquePaintEvent, true);
  Handle()->update();
}

void TImage::SaveToFile(const std::string& FileName) {
  Canvas();
  WriteBmpFile(*Bitmap_, FileName);
}

bool TImage::TakeChangedArea(TRect& Area) {
  if (!Canvas_) return false;
  const TRect r = Canvas_->TakeChanges();
  if (r.Width == 0) return false;
  // The control may be shown scaled; the changed pixels map onto its rectangle in proportion.
  const double sx = double(Handle()->width()) / Bitmap_->width();
  const double sy = double(Handle()->height()) / Bitmap_->height();
  const int left = int(std::floor(r.Left * sx)), top = int(std::floor(r.Top * sy));
  Area = {left, top, int(std::ceil((r.Left + r.Width) * sx)) - left,
          int(std::ceil((r.Top + r.Height) * sy)) - top};
  return true;
}

// Label.

TLabel::TLabel(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  auto* label = new TLabelWidget(this, ParentWidget());
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setMargin(0);
  label->setIndent(0);
  label->setAutoFillBackground(false);
  Attach(label);
}

void TLabel::SetCaption(const std::string& Caption) {
  Caption_ = Caption;
  static_cast<QLabel*>(Handle())->setText(QString::fromStdString(Caption));
  Changed_ = true;
  Fit();
}

void TLabel::SetAutoSize(bool Value) {
  AutoSize_ = Value;
  Fit();
}

void TLabel::SetWordWrap(bool Value) {
  WordWrap_ = Value;
  static_cast<QLabel*>(Handle())->setWordWrap(Value);
  Fit();
}

void TLabel::SetTransparent(bool Value, TColor Background) {
  Handle()->setAutoFillBackground(!Value);
  QPalette palette = Handle()->palette();
  palette.setColor(QPalette::Window, QtColour(Background));
  Handle()->setPalette(palette);
}

void TLabel::ApplyFont() {
  TControl::ApplyFont();
  Fit();
}

void TLabel::Fit() {
  // A self-sizing label takes the size of its text; a word-wrapped one keeps its width.
  if (!AutoSize_ || Handle() == nullptr) return;
  auto* label = static_cast<QLabel*>(Handle());
  if (WordWrap_) {
    SetBounds(Left(), Top(), Width(), label->heightForWidth(Width()));
  } else {
    const QSize size = label->sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
  }
}

bool TLabel::TakeChangedArea(TRect& Area) {
  if (!Changed_) return false;
  Changed_ = false;
  Area = {0, 0, Handle()->width(), Handle()->height()};
  return true;
}

// Edit box.

TEdit::TEdit(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(new QLineEdit(ParentWidget()));
}

std::string TEdit::Text() const {
  return static_cast<QLineEdit*>(Handle())->text().toStdString();
}

void TEdit::SetText(const std::string& Text) {
  static_cast<QLineEdit*>(Handle())->setText(QString::fromStdString(Text));
  static_cast<QLineEdit*>(Handle())->setCursorPosition(0);
}

// Button.

TButton::TButton(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  auto* button = new QPushButton(ParentWidget());
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
  Attach(button);
}

void TButton::SetCaption(const std::string& Caption) {
  static_cast<QPushButton*>(Handle())->setText(QString::fromStdString(Caption));
}

void TButton::Click() {
  if (ModalResult_ != mrNone) Form()->SetModalResult(ModalResult_);
  Application->HandleEvent([this] {
    if (OnClick) OnClick(this);
  });
}

// Shape.

TShape::TShape(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(new TShapeWidget(ParentWidget()));
}

void TShape::ApplyBounds() {
  const bool shown = Visible() && Width() >= 1 && Height() >= 1;
  if (shown) Handle()->setGeometry(Left(), Top(), Width(), Height());
  Handle()->setVisible(shown);
}

// Panel.

TPanel::TPanel(TForm* Owner, TControl* Parent) : TControl(Owner, Parent) {
  auto* panel = new TPanelWidget(ParentWidget());
  panel->setFocusPolicy(Qt::NoFocus);
  Attach(panel);
}
