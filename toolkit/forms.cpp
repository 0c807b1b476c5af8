/*
 * Implements the form side of the control host. The constructor routes the native window's paint,
 * Enter, close and key-preview events to private methods, and the setters pass straight to the
 * peer. Controls register in Controls_ through AddControl and RemoveControl, and that list drives
 * the tab order, Enter handling and Update. Every handler runs through Application->HandleEvent.
 * ShowModal runs the application's message loop until ModalResult_ is set by a button, by
 * SetModalResult or by a close request, which during that loop cancels instead of closing.
 */
#include "toolkit/forms.h"

#include <algorithm>

#include "toolkit/widgetset.h"

TForm::TForm(TComponent* Owner) : TComponent(Owner) {
  TFormEvents events;
  events.Paint = [this](TCanvas& Canvas) { Paint(Canvas); };
  events.EnterKey = [this] { KeyEnter(); };
  events.CloseRequest = [this] { return CloseRequested(); };
  events.KeyPreview = [this](std::uint16_t Key, TShiftState Shift) {
    return PreviewKey(Key, Shift);
  };
  Peer_ = widgetset::CreateForm(std::move(events));
  SetColor(clBlack);
  SetMinimizeBox(true);
}

TForm::~TForm() {
  // DestroyComponents runs the controls' destructors, which call RemoveControl and
  // FocusLostToDisable on this form, so it must come before the peer is released.
  DestroyComponents();
  Peer_.reset();
}

TWidgetPeer* TForm::ClientPeer() {
  return Peer_.get();
}

void TForm::SetCaption(const std::string& Caption) {
  Peer_->SetCaption(Caption);
}

void TForm::SetClientSize(int Width, int Height) {
  Peer_->SetClientSize(Width, Height);
}

void TForm::SetColor(TColor Color) {
  Peer_->SetColor(Color);
}

void TForm::SetMinimizeBox(bool Value) {
  Peer_->SetMinimizeBox(Value);
}

void TForm::SetIcon(const char* const* Xpm) {
  Peer_->SetIcon(Xpm);
}

int TForm::ClientWidth() const {
  return Peer_->ClientWidth();
}
int TForm::ClientHeight() const {
  return Peer_->ClientHeight();
}

void TForm::AddControl(TControl* Control) {
  Controls_.push_back(Control);
}

void TForm::RemoveControl(TControl* Control) {
  Controls_.erase(std::remove(Controls_.begin(), Controls_.end(), Control), Controls_.end());
  // A removed control must not be focused by a later Show.
  if (ActiveControl_ == Control) ActiveControl_ = nullptr;
}

void TForm::Dispatch(const std::function<void()>& Handler) {
  Application->HandleEvent(Handler);
}

void TForm::AfterConstruction() {
  // The tab order is built once, after the constructor has created every control and before
  // OnCreate runs.
  ApplyTabOrder();
  Application->HandleEvent([this] {
    if (OnCreate) OnCreate(this);
  });
  if (Visible_) Show();
}

void TForm::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (TControl* c : Controls_) {
    // Controls with a negative tab order, the default -1, get no tab stop.
    if (c->TabOrder() >= 0) stops.push_back(c);
  }
  // stable_sort keeps creation order among equal orders: orders 2, 0, 2 give the second control,
  // then the first, then the third.
  std::stable_sort(stops.begin(), stops.end(),
                   [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<TWidgetPeer*> order;
  for (TControl* c : stops) order.push_back(c->Peer_.get());
  Peer_->SetTabOrder(order);
}

void TForm::PlaceAtFirstShow() {
  // The window is centred only at its first showing; a form shown again keeps its position.
  if (Placed_) return;
  Placed_ = true;
  Peer_->CentreOnScreen();
}

void TForm::Show() {
  PlaceAtFirstShow();
  Peer_->Show();
  if (ActiveControl_ != nullptr) ActiveControl_->SetFocus();
  Peer_->Activate();
}

void TForm::Close() {
  Peer_->Close();
}

bool TForm::CloseRequested() {
  // Closing a modally shown window only sets mrCancel and refuses the close; the loop in ShowModal
  // sees the result and hides the window itself.
  if (InModalLoop_) {
    ModalResult_ = mrCancel;
    return false;
  }
  if (Application->MainForm() == this) Application->Terminate();
  return true;
}

TModalResult TForm::ShowModal() {
  ModalResult_ = mrNone;
  // The box belongs to the main window, which has the keyboard again when the box closes.
  TForm* owner = Application->MainForm() != this ? Application->MainForm() : nullptr;
  Peer_->SetModalOwner(owner != nullptr ? owner->Peer_.get() : nullptr);
  InModalLoop_ = true;
  Show();
  while (ModalResult_ == mrNone && !Application->Terminated()) Application->HandleMessage();
  InModalLoop_ = false;
  Peer_->Hide();
  if (owner != nullptr && !Application->Terminated()) owner->Peer_->Activate();
  return ModalResult_;
}

void TForm::Update() {
  // Only what is marked as changed is painted. All of it is marked first and the last repaint
  // paints it in one pass, together with whatever else in the window is waiting to be painted.
  TChangedArea last;
  for (TControl* c : Controls_) {
    TChangedArea changed;
    // Areas of widgets that are not showing are skipped.
    if (!c->TakeChangedArea(changed) || !changed.Peer->Showing()) continue;
    if (last.Peer != nullptr) last.Peer->Invalidate(last.Area);
    last = changed;
  }
  if (last.Peer != nullptr) last.Peer->Repaint(last.Area);
}

void TForm::Paint(TCanvas& Canvas) {
  // Canvas_ is set only for the length of OnPaint, so Canvas() is null at any other time.
  Canvas_ = &Canvas;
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
  // Reached only when no focused, enabled button took the key; the default button must also be
  // visible.
  for (TControl* c : Controls_) {
    auto* button = dynamic_cast<TButton*>(c);
    if (button != nullptr && button->Default() && button->Enabled() && button->Visible()) {
      button->Click();
      return;
    }
  }
}

bool TForm::PreviewKey(std::uint16_t Key, TShiftState Shift) {
  if (!KeyPreview_ || !OnKeyDown) return false;
  Application->HandleEvent([&] { OnKeyDown(this, Key, Shift); });
  // Key is captured by reference, so a handler that sets it to 0 makes this return true.
  return Key == 0;
}
