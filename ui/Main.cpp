// The main window's handlers: start-up state, the render command, the drag selection, saving
// and the background.
#include "ui/Main.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "core/drag_square.h"
#include "core/view_command.h"
#include "core/view_texts.h"
#include "toolkit/clipbrd.h"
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
  Refresh();  // Zoom and Save wait for the first render
}

void TMainForm::AboutClick(TObject*) {
  AboutBox->ShowModal();
}

void TMainForm::ExitClick(TObject*) {
  Close();
}

void TMainForm::ResetClick(TObject*) {
  // The default square is pending even when its render is refused: Zoom then tries it again.
  SetPending(DefaultRegion);
  OpenView(DefaultRegion, std::nullopt);
}

void TMainForm::ZoomClick(TObject*) {
  OpenView(PendingRegion(), std::nullopt);
}

void TMainForm::OpenView(const TRegion& Region, const std::optional<std::string>& Limit,
                         bool EntersHistory) {
  // A render that would fail is refused before it changes anything, so a bad limit or a region
  // too small to measure never leaves the window locked or half-updated.
  const bool drawing = Region.Size > 0;
  std::int32_t newLimit = IterLimit;
  if (drawing) {
    newLimit = StrToInt(Limit ? *Limit : Edit3->Text());
    if (!MagnificationFits(Region.Size)) throw EOverflow();
  }

  Dragging = false;  // a drag begun over the old picture does not carry over to the new one
  Stage_ = TStage::Rendering;
  CollapseBand(0, 0);
  // The view's square and limit become the pending ones, as if chosen and typed, so that Zoom
  // renders it again afterwards.
  SetPending(Region);
  if (Limit) LimitText_.Set(*Limit);
  if (drawing) {
    RegionSize = NewRegionSize;
    RegionX = NewRegionX;
    RegionY = NewRegionY;
    IterLimit = newLimit;
    Corners_.Set(ShownRegion());
    Magnification_.Set(RegionSize);
  }
  Refresh();

  bool completed = true;
  if (drawing) {
    completed = DrawPicture();
    if (Application->Terminated()) return;  // the window was closed during the render
    // A stopped picture counts as shown too: it can be saved, zoomed into and gone back to.
    if (EntersHistory) History_.Add({ShownRegion(), IterLimit});
  }
  Status_.Set(completed ? "Completed." : "Stopped.");
  Stage_ = TStage::Idle;
  Refresh();
}

bool TMainForm::DrawPicture() {
  Application->TakeStopRequest();  // an Escape from before this render does not stop it
  Engine_->Start(ShownRegion(), IterLimit);
  for (int column = 0; column < PictureSize; ++column) {
    if (!DrawColumn(column)) {
      Engine_->Cancel();
      return false;
    }
  }
  return true;
}

bool TMainForm::DrawColumn(int Column) {
  // While the column is still being computed, the window keeps repainting and can be closed,
  // and Escape stops the render; the columns drawn so far stay.
  while (!Engine_->WaitForColumn(Column, RepaintInterval)) {
    Application->ProcessPaintEvents();
    if (Application->Terminated() || Application->TakeStopRequest()) return false;
  }
  TCanvas* canvas = Image1->Canvas();
  const TColourValue* colours = Engine_->Column(Column);
  for (int row = 0; row < PictureSize; ++row) canvas->SetPixel(Column, row, colours[row]);
  // Repaints the window asks for (uncovered, restored) and a close request are let through;
  // input waits until the render has ended.
  Application->ProcessPaintEvents();
  if (Application->Terminated()) return false;
  Update();
  Status_.Set("Running..." + IntToStr(Column) + "/" + IntToStr(PictureSize));
  Refresh();
  return !Application->TakeStopRequest();
}

void TMainForm::SetPending(const TRegion& Region) {
  NewRegionX = Region.X;
  NewRegionY = Region.Y;
  NewRegionSize = Region.Size;
}

void TMainForm::Refresh() {
  if (Corners_.Take()) {
    const TCornerTexts corners = CornerTexts(Corners_.Value, DecimalSeparator());
    Edit1->SetText(corners.Left);
    Edit2->SetText(corners.Bottom);
    Edit4->SetText(corners.Right);
    Edit5->SetText(corners.Top);
  }
  if (Magnification_.Take()) {
    Edit6->SetText(MagnificationText(Magnification_.Value, DecimalSeparator()));
  }
  if (LimitText_.Take()) Edit3->SetText(LimitText_.Value);
  if (Status_.Take()) STS->SetCaption(Status_.Value);

  if (Band_) {
    if (Shape1->Left() != Band_->Left) Shape1->SetLeft(Band_->Left);
    if (Shape1->Top() != Band_->Top) Shape1->SetTop(Band_->Top);
    if (Shape1->Height() != Band_->Height) Shape1->SetHeight(Band_->Height);
    if (Shape1->Width() != Band_->Width) Shape1->SetWidth(Band_->Width);
  }

  // In this order, so that the focus that a disabled button gives up comes back to it.
  const bool idle = Stage_ != TStage::Rendering;
  const bool rendered = Stage_ == TStage::Idle;
  const std::pair<TButton*, bool> buttons[] = {
      {Reset, idle}, {Zoom, rendered}, {Save, rendered}, {About, idle}, {Exit, idle}};
  for (const auto& [button, enabled] : buttons) {
    if (button->Enabled() != enabled) button->SetEnabled(enabled);
  }
}

void TMainForm::CollapseBand(int X, int Y) {
  Band_ = TBand{Image1->Left() + X, Image1->Top() + Y, 1, 1};
}

void TMainForm::Image1MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == TMouseButton::mbRight && !Dragging) {
    PopupMenu1->Popup(Image1->ClientToScreen({X, Y}));
    return;
  }
  if (!CanSelect() || Button != TMouseButton::mbLeft) return;
  // While another button holds the pointer, a press may come from far outside the picture, and
  // over a very large region its point can lie beyond the double range: such a press is refused
  // before it changes anything.
  const double anchorX = PlaneX(ShownRegion(), X);
  const double anchorY = PlaneY(ShownRegion(), Y);
  if (!std::isfinite(anchorX) || !std::isfinite(anchorY)) throw EOverflow();
  CollapseBand(X, Y);
  AnchorPixelX = X;
  Dragging = true;
  AnchorX = anchorX;
  AnchorY = anchorY;
  Refresh();
}

void TMainForm::Image1MouseMove(TObject*, TShiftState, int X, int) {
  if (!Dragging) return;
  // Past the double range the band stops following; the release reports it. An error box in
  // the middle of the drag would take the pointer from the picture, and the release with it.
  if (!FollowPointer(X)) return;
  Refresh();
  Shape1->Update();
}

void TMainForm::Image1MouseUp(TObject*, TMouseButton Button, TShiftState, int X, int) {
  if (!CanSelect() || Button != TMouseButton::mbLeft) return;
  // Only the release that ends a press accepted over the picture now shown selects anything.
  if (!Dragging) return;
  Dragging = false;
  if (!FollowPointer(X)) throw EOverflow();
  Corners_.Set(PendingRegion());
  Refresh();
}

bool TMainForm::FollowPointer(int X) {
  // A square reaching beyond the double range is refused before anything changes.
  const std::optional<TDragSquare> square = DragSquare(ShownRegion(), AnchorX, AnchorY, X);
  if (!square) return false;
  DragX = square->DragX;
  DragY = square->DragY;
  SetPending({AnchorX, DragY, square->Side});
  if (Band_) Band_->Width = Band_->Height = X - AnchorPixelX;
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
  if (back || forward) {
    Key = 0;
    // At either end nothing happens.
    if (const std::optional<TShownView> view = back ? History_.Back() : History_.Forward()) {
      OpenView(view->Region, IntToStr(view->IterLimit), /*EntersHistory=*/false);
    }
    return;
  }
  // In an edit box Ctrl+C and Ctrl+V copy and paste its text, as they always have.
  const bool ctrl = Shift.Ctrl && !Shift.Alt && !Shift.Shift;
  if (!ctrl || (Key != VK_C && Key != VK_V)) return;
  for (const TEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) {
    if (edit->Focused()) return;
  }
  const std::uint16_t key = Key;
  Key = 0;
  if (key == VK_C) {
    CopyViewClick(this);
  } else {
    PasteViewClick(this);
  }
}

void TMainForm::CopyViewClick(TObject*) {
  if (RegionSize > 0) Clipboard()->SetAsText(ViewCommand(ShownRegion(), IterLimit));
}

void TMainForm::PasteViewClick(TObject*) {
  const TPasteReading read = ReadPastedView(Clipboard()->AsText());
  if (!read.View) throw Exception(PastedViewRefusal(read.Fault));
  OpenView(read.View->Region, read.View->Limit);
}

void TMainForm::FormPaint(TObject*) {
  PaintGradient(Canvas(), ClientWidth(), ClientHeight(), TGradientOrder::BottomUp);
}
