// The main window: its controls, its state and the handlers of every user action on it; the
// arithmetic is the core's and the windows are the toolkit's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/history.h"
#include "core/region.h"
#include "core/render_engine.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"
#include "toolkit/menus.h"

// The controls keep the names the window's behaviour is described with:
//
//   Image1            the picture, 400 x 400, drawn column by column; drags select on it
//   Edit1, Edit2      the lower-left corner's X and Y of the square shown or selected
//   Edit4, Edit5      the upper-right corner's X and Y of that square
//   Edit3             the iteration limit, the one box that is read
//   Edit6             the magnification of the square shown
//   Label1 ... Label9 the captions beside the boxes and the buttons
//   STS               the status line: "Running...c/400", "Completed." or "Stopped."
//   Shape1            the selection band, a dotted square over the picture
//   Reset, Zoom, Save, About, Exit   the buttons
//   PopupMenu1        the picture's right-click menu: CopyView and PasteView
//
// The handlers change the state below and call Refresh, the one place that shows it: the corner
// and magnification texts, the band and the buttons.
class TMainForm : public TForm {
 public:
  explicit TMainForm(TComponent* Owner);

  // Controls, laid out by LoadLayout.
  TImage* Image1;
  TEdit* Edit1;
  TLabel* Label1;
  TLabel* Label2;
  TEdit* Edit2;
  TLabel* Label3;
  TEdit* Edit3;
  TLabel* Label4;
  TEdit* Edit4;
  TEdit* Edit5;
  TLabel* Label5;
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label8;
  TButton* Reset;
  TButton* Zoom;
  TButton* Save;
  TLabel* STS;
  TLabel* Label9;
  TEdit* Edit6;
  TShape* Shape1;
  TButton* About;
  TButton* Exit;
  TPopupMenu* PopupMenu1;
  TMenuItem* CopyView;
  TMenuItem* PasteView;

  // Event handlers.
  void ResetClick(TObject* Sender);
  void ZoomClick(TObject* Sender);
  void FormCreate(TObject* Sender);
  void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Image1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SaveClick(TObject* Sender);
  void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ExitClick(TObject* Sender);
  void AboutClick(TObject* Sender);
  void FormPaint(TObject* Sender);
  // Alt+Left and Alt+Right, and the keyboard's and the mouse's Back and Forward, move through
  // the views shown in this run.
  void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  // Ctrl+C and Ctrl+V outside the edit boxes, and the picture's menu: the shown view as the
  // command line that renders it, and a view read from the clipboard, rendered as a Zoom to it.
  void CopyViewClick(TObject* Sender);
  void PasteViewClick(TObject* Sender);

  // Renders Region as a Zoom to it would, as the next view of the history, with the limit text
  // given or else the one in Edit3. A limit that breaks the iteration box's rules, or a square
  // too small to magnify, raises the box's error before anything changes.
  void OpenView(const TRegion& Region, const std::optional<std::string>& Limit);

  // State.
  double PointX = 0;
  double PointY = 0;
  double RegionX = 0;
  double RegionY = 0;
  double RegionSize = 0;
  std::int32_t IterLimit = 0;
  double NewRegionX = 0;
  double NewRegionY = 0;
  double NewRegionSize = 0;
  double AnchorX = 0;
  double AnchorY = 0;
  double DragX = 0;
  bool CanSelect = false;
  bool Dragging = false;

 private:
  // The band over the picture, in the window's coordinates.
  struct TBand {
    int Left = 0, Top = 0, Width = 1, Height = 1;
  };

  void LoadLayout();
  TRegion ShownRegion() const { return {RegionX, RegionY, RegionSize}; }
  // Shows the state: the texts that changed since the last refresh, the band and the buttons.
  void Refresh();
  // Collapses the band to a dot on picture pixel (X, Y).
  void CollapseBand(int X, int Y);
  // Draws the shown region column by column; false when Escape or a close stopped it.
  bool DrawPicture();
  // Renders a view from the history without adding it again.
  void ShowView(const std::optional<TShownView>& View);
  // Sets the pending square from the press to pointer column X and sizes the band to it; false,
  // changing nothing, when the square would reach beyond the double range.
  bool FollowPointer(int X);

  // The drag's own bookkeeping: the lower edge of the square being dragged and the column where
  // the drag began.
  double DragY = 0;
  std::int32_t AnchorPixelX = 0;

  // What the window shows beyond the fields above. A handler that writes the corner boxes, or
  // the magnification box, counts its revision up, so that a refresh writes them again even
  // with the same texts, over whatever was typed into them, and leaves them alone otherwise.
  TRegion Corners_{};  // the square whose corners Edit1, Edit2, Edit4 and Edit5 show
  unsigned CornersRevision_ = 0, CornersShown_ = 0;
  unsigned MagnificationRevision_ = 0, MagnificationShown_ = 0;
  std::optional<TBand> Band_;  // none: where the layout put it
  bool Rendering_ = false;     // every button is disabled
  bool Rendered_ = false;      // a render has begun: Zoom and Save can be pressed

  std::unique_ptr<TRenderEngine> Engine_;
  THistory History_;
  bool Navigating_ = false;
};

extern TMainForm* MainForm;
