// The main window's handlers: start-up state, the render command, the drag selection, saving
// and the background.
#include "ui/Main.h"

#include <chrono>
#include <cmath>

#include "core/drag_square.h"
#include "toolkit/sysutils.h"
#include "ui/about.h"
#include "ui/gradient.h"
#include "ui/resources.h"

TMainForm* MainForm = nullptr;

namespace {
// Save attempts in this run, successful or not; it numbers the files.
std::int32_t SaveCount = 0;

const char* const SavedFilePrefix = "zelt-";
const char* const SavedFileExtension = ".bmp";
const char* const ApplicationCaption = "Ostrilo";

// How long the render waits for a column before it lets the window repaint.
constexpr std::chrono::milliseconds RepaintInterval{20};
}  // namespace

TMainForm::TMainForm(TComponent* Owner) : TForm(Owner), Engine_(std::make_unique<TRenderEngine>()) {
  LoadLayout();
}

void TMainForm::FormCreate(TObject*) {
  TCanvas* canvas = Image1->Canvas();
  canvas->SetPenColor(clBlack);
  for (int x = 0; x < PictureSize; ++x) {
    canvas->MoveTo(x, 0);
    canvas->LineTo(x, PictureSize);
  }
  Dragging = false;
  Zoom->SetEnabled(false);
  Save->SetEnabled(false);
}

void TMainForm::AboutClick(TObject*) {
  AboutBox->ShowModal();
}

void TMainForm::ExitClick(TObject*) {
  Close();
}

void TMainForm::ResetClick(TObject* Sender) {
  NewRegionX = DefaultRegion.X;
  NewRegionY = DefaultRegion.Y;
  NewRegionSize = DefaultRegion.Size;
  ZoomClick(Sender);
}

void TMainForm::ZoomClick(TObject*) {
  // A render that would fail is refused before it changes anything, so a bad limit or a region
  // too small to measure never leaves the window locked or half-updated.
  const bool drawing = NewRegionSize > 0;
  std::int32_t newLimit = IterLimit;
  if (drawing) {
    newLimit = StrToInt(Edit3->Text());
    if (!std::isfinite(Magnification(NewRegionSize))) throw EOverflow();
  }

  CanSelect = false;
  Dragging = false;  // a drag begun over the old picture does not carry over to the new one
  SetButtonsEnabled(false);
  Shape1->SetLeft(Image1->Left());
  Shape1->SetTop(Image1->Top());
  Shape1->SetHeight(1);
  Shape1->SetWidth(1);

  if (drawing) {
    RegionSize = NewRegionSize;
    RegionX = NewRegionX;
    RegionY = NewRegionY;
    IterLimit = newLimit;
    Edit1->SetText(FloatToStr(RegionX));
    Edit2->SetText(FloatToStr(RegionY));
    Edit4->SetText(FloatToStr(ExtendedSum(RegionX, RegionSize)));
    Edit5->SetText(FloatToStr(ExtendedSum(RegionY, RegionSize)));
    Edit6->SetText(FloatToStr(Magnification(RegionSize)));
    const bool completed = DrawPicture();
    if (Application->Terminated()) return;  // the window was closed during the render
    // A stopped picture counts as shown too: it can be saved, zoomed into and gone back to.
    if (!Navigating_) History_.Add({ShownRegion(), IterLimit});
    if (!completed) {
      STS->SetCaption("Stopped.");
      SetButtonsEnabled(true);
      CanSelect = true;
      return;
    }
  }

  STS->SetCaption("Completed.");
  SetButtonsEnabled(true);
  CanSelect = true;
}

bool TMainForm::DrawPicture() {
  const TRegion region = ShownRegion();
  TCanvas* canvas = Image1->Canvas();
  Application->TakeStopRequest();  // an Escape from before this render does not stop it
  Engine_->Start(region, IterLimit);
  for (int column = 0; column < PictureSize; ++column) {
    // While a column is still being computed, the window keeps repainting and can be closed,
    // and Escape stops the render; the columns drawn so far stay.
    while (!Engine_->WaitForColumn(column, RepaintInterval)) {
      Application->ProcessPaintEvents();
      if (Application->Terminated() || Application->TakeStopRequest()) {
        Engine_->Cancel();
        return false;
      }
    }
    const TColourValue* colours = Engine_->Column(column);
    for (int row = 0; row < PictureSize; ++row) canvas->SetPixel(column, row, colours[row]);
    // The engine computed the colours; the point fields keep the last point coloured.
    PointX = PlaneX(region, column);
    PointY = PlaneY(region, PictureSize - 1);
    // Repaints the window asks for (uncovered, restored) and a close request are let through;
    // input waits until the render has ended.
    Application->ProcessPaintEvents();
    if (Application->Terminated()) {
      Engine_->Cancel();
      return false;
    }
    Update();
    STS->SetCaption("Running..." + IntToStr(column) + "/" + IntToStr(PictureSize));
    if (Application->TakeStopRequest()) {
      Engine_->Cancel();
      return false;
    }
  }
  return true;
}

void TMainForm::SetButtonsEnabled(bool Enabled) {
  Reset->SetEnabled(Enabled);
  Zoom->SetEnabled(Enabled);
  Save->SetEnabled(Enabled);
  About->SetEnabled(Enabled);
  Exit->SetEnabled(Enabled);
}

void TMainForm::Image1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (!CanSelect || Button != TMouseButton::mbLeft) return;
  // While another button holds the pointer, a press may come from far outside the picture, and
  // over a very large region its point can lie beyond the double range: such a press is refused
  // before it changes anything.
  const double anchorX = PlaneX(ShownRegion(), X);
  const double anchorY = PlaneY(ShownRegion(), Y);
  if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) throw EOverflow();
  Shape1->SetLeft(Image1->Left() + X);
  Shape1->SetTop(Image1->Top() + Y);
  Shape1->SetHeight(1);
  Shape1->SetWidth(1);
  AnchorPixelX = X;
  Dragging = true;
  AnchorX = anchorX;
  AnchorY = anchorY;
}

void TMainForm::Image1MouseMove(TObject*, TShiftState, int X, int) {
  if (!Dragging) return;
  // Past the double range the band stops following; the release reports it. An error box in
  // the middle of the drag would take the pointer from the picture, and the release with it.
  if (!FollowPointer(X)) return;
  Shape1->Update();
}

void TMainForm::Image1MouseUp(TObject*, TMouseButton Button, TShiftState, int X, int) {
  if (!CanSelect || Button != TMouseButton::mbLeft) return;
  // Only the release that ends a press accepted over the picture now shown selects anything.
  if (!Dragging) return;
  Dragging = false;
  if (!FollowPointer(X)) throw EOverflow();
  Edit1->SetText(FloatToStr(NewRegionX));
  Edit2->SetText(FloatToStr(NewRegionY));
  Edit4->SetText(FloatToStr(ExtendedSum(NewRegionX, NewRegionSize)));
  Edit5->SetText(FloatToStr(ExtendedSum(NewRegionY, NewRegionSize)));
}

bool TMainForm::FollowPointer(int X) {
  // A square reaching beyond the double range is refused before anything changes.
  const std::optional<TDragSquare> square = DragSquare(ShownRegion(), AnchorX, AnchorY, X);
  if (!square) return false;
  DragX = square->DragX;
  NewRegionSize = square->Side;
  DragY = square->DragY;
  NewRegionX = AnchorX;
  NewRegionY = DragY;
  Shape1->SetHeight(X - AnchorPixelX);
  Shape1->SetWidth(X - AnchorPixelX);
  return true;
}

void TMainForm::SaveClick(TObject*) {
  ++SaveCount;
  const std::string fileName = SavedFilePrefix + IntToStr(SaveCount) + SavedFileExtension;
  Image1->SaveToFile(fileName);
  Application->MessageBox(fileName + " saved.", ApplicationCaption, MB_OK);
}

void TMainForm::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState Shift) {
  const bool alt = Shift.Alt && !Shift.Ctrl && !Shift.Shift;
  const bool back = Key == VK_BROWSER_BACK || (alt && Key == VK_LEFT);
  const bool forward = Key == VK_BROWSER_FORWARD || (alt && Key == VK_RIGHT);
  if (!back && !forward) return;
  Key = 0;
  ShowView(back ? History_.Back() : History_.Forward());
}

void TMainForm::ShowView(const std::optional<TView>& View) {
  if (!View) return;  // at either end nothing happens
  // The view's square and limit become the pending ones, as if chosen and typed, so that Zoom
  // renders it again afterwards.
  NewRegionX = View->Region.X;
  NewRegionY = View->Region.Y;
  NewRegionSize = View->Region.Size;
  Edit3->SetText(IntToStr(View->IterLimit));
  struct TNavigating {
    bool& Flag;
    explicit TNavigating(bool& F) : Flag(F) { Flag = true; }
    ~TNavigating() { Flag = false; }
  } navigating(Navigating_);
  ZoomClick(this);
}

void TMainForm::FormPaint(TObject*) {
  PaintGradient(Canvas(), ClientWidth(), ClientHeight(), TGradientOrder::BottomUp);
}
