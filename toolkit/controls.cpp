#include "toolkit/controls.h"

#include <algorithm>
#include <cmath>

#include "toolkit/bmp.h"
#include "toolkit/file_bytes.h"
#include "toolkit/widgetset.h"

TControl::TControl(TControlHost* Owner, TControl* Parent)
    : TComponent(Owner->HostComponent()),
      Host_(Owner),
      ParentPeer_(Parent != nullptr ? Parent->Peer_.get() : Owner->ClientPeer()),
      Font_(Owner->HostFont()) {}

TControl::~TControl() {
  Host_->RemoveControl(this);
  if (Host_->FocusLostToDisable() == this) Host_->SetFocusLostToDisable(nullptr);
}

void TControl::Attach(std::unique_ptr<TWidgetPeer> Peer) {
  Peer_ = std::move(Peer);
  Host_->AddControl(this);
  ApplyFont();
  Peer_->SetVisible(true);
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
  Peer_->SetBounds({Left_, Top_, std::max(Width_, 0), std::max(Height_, 0)});
}

bool TControl::Enabled() const {
  return Peer_->Enabled();
}

void TControl::SetEnabled(bool Value) {
  // A control that loses the focus because it is disabled gets it back when it is enabled again:
  // the button that started a render has the focus again after it. Disabling a row of buttons
  // passes the focus along the row, so only the first control to lose it is recorded; a record
  // whose control is enabled again is stale.
  TControl* recorded = Host_->FocusLostToDisable();
  if (!Value && Focused()) {
    if (recorded == nullptr || recorded->Enabled()) Host_->SetFocusLostToDisable(this);
    // Meanwhile the focus rests on the window itself: passed on to the next control, it would
    // land in a text box, which shows a caret and takes keys through a whole render.
    Host_->ClientPeer()->SetFocus();
  }
  Peer_->SetEnabled(Value);
  if (Value && Host_->FocusLostToDisable() == this) {
    Host_->SetFocusLostToDisable(nullptr);
    SetFocus();
  }
}

void TControl::SetVisible(bool Value) {
  Visible_ = Value;
  Peer_->SetVisible(Value);
  ApplyBounds();
}

void TControl::SetHint(const std::string& Hint) {
  Peer_->SetHint(Hint);
}

void TControl::SetFont(const TFont& Font) {
  Font_ = Font;
  ApplyFont();
}

void TControl::ApplyFont() {
  Peer_->SetFont(Font_);
}

bool TControl::Focused() const {
  return Peer_->Focused();
}

void TControl::SetFocus() {
  Peer_->SetFocus();
}

void TControl::Update() {
  Host_->UpdateHost();
}

bool TControl::TakeChangedArea(TChangedArea&) {
  return false;
}

namespace {
// The smallest rectangle holding both; an empty one adds nothing.
TRect Union(const TRect& A, const TRect& B) {
  if (A.Width <= 0 || A.Height <= 0) return B;
  if (B.Width <= 0 || B.Height <= 0) return A;
  const int left = std::min(A.Left, B.Left), top = std::min(A.Top, B.Top);
  const int right = std::max(A.Left + A.Width, B.Left + B.Width);
  const int bottom = std::max(A.Top + A.Height, B.Top + B.Height);
  return {left, top, right - left, bottom - top};
}
}  // namespace

// Picture.

TImage::TImage(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  TPointerEvents events;
  events.Down = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) Dispatch([&] { OnMouseDown(this, Button, Shift, X, Y); });
  };
  events.Move = [this](TShiftState Shift, int X, int Y) {
    if (OnMouseMove) Dispatch([&] { OnMouseMove(this, Shift, X, Y); });
  };
  events.Up = [this](TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) Dispatch([&] { OnMouseUp(this, Button, Shift, X, Y); });
  };
  Attach(widgetset::CreateImage(ParentPeer(), std::move(events)));
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas() {
  if (!Canvas_) {
    // The first use of the canvas gives the picture a bitmap of the control's size. It holds
    // 32-bit pixels, so every colour value is kept exactly.
    Bitmap_ = std::make_unique<TBitmap>(std::max(Width(), 1), std::max(Height(), 1), clWhite);
    Canvas_ = std::make_unique<TCanvas>(Bitmap_.get());
    ShowBitmap();
  }
  return Canvas_.get();
}

void TImage::LoadBitmap(const std::uint8_t* Data, std::size_t Size) {
  std::optional<TBitmap> loaded = DecodeBmp(Data, Size);
  Bitmap_ = loaded ? std::make_unique<TBitmap>(std::move(*loaded)) : nullptr;
  Canvas_ = Bitmap_ ? std::make_unique<TCanvas>(Bitmap_.get()) : nullptr;
  ShowBitmap();
}

void TImage::ShowBitmap() {
  PeerAs<TImagePeer>().SetBitmap(Bitmap_.get());
}

void TImage::SaveToFile(const std::string& FileName) {
  Canvas();
  WriteFileBytes(FileName, EncodeBmp(*Bitmap_));
}

bool TImage::TakeChangedArea(TChangedArea& Changed) {
  if (!Canvas_) return false;
  const TRect r = Canvas_->TakeChanges();
  if (r.Width == 0) return false;
  // The bitmap is shown stretched over the control; the changed pixels map onto it in proportion.
  const double sx = double(std::max(Width(), 0)) / Bitmap_->Width();
  const double sy = double(std::max(Height(), 0)) / Bitmap_->Height();
  const int left = int(std::floor(r.Left * sx)), top = int(std::floor(r.Top * sy));
  Changed = {&PeerAs<TWidgetPeer>(),
             {left, top, int(std::ceil((r.Left + r.Width) * sx)) - left,
              int(std::ceil((r.Top + r.Height) * sy)) - top}};
  return true;
}

// Label.

TLabel::TLabel(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(widgetset::CreateLabel(ParentPeer(), [this] { Changed_ = false; }));
}

void TLabel::SetCaption(const std::string& Caption) {
  Caption_ = Caption;
  PeerAs<TLabelPeer>().SetText(Caption);
  Changed_ = true;
  Fit();
}

void TLabel::SetAutoSize(bool Value) {
  AutoSize_ = Value;
  Fit();
}

void TLabel::SetWordWrap(bool Value) {
  WordWrap_ = Value;
  PeerAs<TLabelPeer>().SetWordWrap(Value);
  Fit();
}

void TLabel::SetTransparent(bool Value, TColor Background) {
  PeerAs<TLabelPeer>().SetOpaque(!Value, Background);
}

void TLabel::ApplyFont() {
  TControl::ApplyFont();
  Fit();
}

void TLabel::Fit() {
  // A self-sizing label takes the size of its text; a word-wrapped one keeps its width.
  if (!AutoSize_) return;
  const TLabelPeer& label = PeerAs<TLabelPeer>();
  if (WordWrap_) {
    SetBounds(Left(), Top(), Width(), label.HeightForWidth(Width()));
  } else {
    const TRect extent = label.TextExtent();
    SetBounds(Left(), Top(), extent.Width, extent.Height);
  }
}

bool TLabel::TakeChangedArea(TChangedArea& Changed) {
  if (!Changed_) return false;
  Changed_ = false;
  Changed = {&PeerAs<TWidgetPeer>(), {0, 0, std::max(Width(), 0), std::max(Height(), 0)}};
  return true;
}

// Edit box.

TEdit::TEdit(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(widgetset::CreateEdit(ParentPeer()));
}

std::string TEdit::Text() const {
  return PeerAs<TEditPeer>().Text();
}

void TEdit::SetText(const std::string& Text) {
  PeerAs<TEditPeer>().SetText(Text);
}

// Button.

TButton::TButton(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(widgetset::CreateButton(ParentPeer(), [this] { Click(); }));
}

void TButton::SetCaption(const std::string& Caption) {
  PeerAs<TButtonPeer>().SetText(Caption);
}

void TButton::Click() {
  if (ModalResult_ != mrNone) SetHostModalResult(ModalResult_);
  Dispatch([this] {
    if (OnClick) OnClick(this);
  });
}

// Shape.

TShape::TShape(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(widgetset::CreateShape(ParentPeer()));
}

void TShape::ApplyBounds() {
  const bool shown = Visible() && Width() >= 1 && Height() >= 1;
  if (shown) TControl::ApplyBounds();
  PeerAs<TWidgetPeer>().SetVisible(shown);
  const TRect now = shown ? TRect{Left(), Top(), Width(), Height()} : TRect{};
  Uncovered_ = Union(Uncovered_, Union(Shown_, now));
  Shown_ = now;
}

bool TShape::TakeChangedArea(TChangedArea& Changed) {
  if (Uncovered_.Width <= 0 || Uncovered_.Height <= 0) return false;
  // The outline lies over its parent: the parent paints the area again, the outline with it.
  Changed = {ParentPeer(), Uncovered_};
  Uncovered_ = {};
  return true;
}

// Panel.

TPanel::TPanel(TControlHost* Owner, TControl* Parent) : TControl(Owner, Parent) {
  Attach(widgetset::CreatePanel(ParentPeer()));
}
