// The main window: its controls, its state and the handlers of every user action on it; the
// arithmetic is the core's and the windows are the toolkit's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
// The handlers change the state below and call Refresh, the one place that shows it: the corner,
// magnification and limit texts, the status line, the band and the buttons.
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

  // The one way into a render, which Reset, Zoom, a paste, a view opened from the command line
  // and Back/Forward all take: Region becomes the pending square, as if chosen, and is rendered
  // as Zoom renders it, at the limit text given (written into Edit3, as if typed) or else the one
  // in Edit3. A view that enters the history becomes its next entry once drawn. A limit that
  // breaks the iteration box's rules, or a square too small to magnify, raises the box's error
  // before anything changes; a side that is not positive draws nothing and ends "Completed.".
  void OpenView(const TRegion& Region, const std::optional<std::string>& Limit,
                bool EntersHistory = true);

  // A render has ended, so a drag may begin.
  bool CanSelect() const { return Stage_ == TStage::Idle; }

  // State.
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
  bool Dragging = false;

 private:
  // The band over the picture, in the window's coordinates.
  struct TBand {
    int Left = 0, Top = 0, Width = 1, Height = 1;
  };
  // Before the first render, during a render, and after one.
  enum class TStage { Fresh, Rendering, Idle };
  // What a refresh writes into a control when a handler has set it, even to the same value, over
  // whatever was typed into a box meanwhile; a control that nobody set is left alone.
  template <typename T>
  struct TOnDemand {
    T Value{};
    bool Due = false;
    void Set(const T& V) {
      Value = V;
      Due = true;
    }
    // True once after each Set: the refresh that writes the value takes it.
    bool Take() { return std::exchange(Due, false); }
  };

  void LoadLayout();
  TRegion ShownRegion() const { return {RegionX, RegionY, RegionSize}; }
  TRegion PendingRegion() const { return {NewRegionX, NewRegionY, NewRegionSize}; }
  void SetPending(const TRegion& Region);
  // Shows the state: the texts that handlers set since the last refresh, the band and the
  // buttons.
  void Refresh();
  // Collapses the band to a dot on picture pixel (X, Y).
  void CollapseBand(int X, int Y);
  // Draws the shown region column by column; false when Escape or a close stopped it.
  bool DrawPicture();
  // Waits for a column, draws it and shows its number; false when Escape or a close stopped it.
  bool DrawColumn(int Column);
  // Sets the pending square from the press to pointer column X and sizes the band to it; false,
  // changing nothing, when the square would reach beyond the double range.
  bool FollowPointer(int X);

  // The drag's own bookkeeping: the lower edge of the square being dragged and the column where
  // the drag began.
  double DragY = 0;
  std::int32_t AnchorPixelX = 0;

  // What the window shows beyond the fields above.
  TOnDemand<TRegion> Corners_;        // the square whose corners Edit1, Edit2, Edit4, Edit5 show
  TOnDemand<double> Magnification_;   // the side whose magnification Edit6 shows
  TOnDemand<std::string> LimitText_;  // Edit3
  TOnDemand<std::string> Status_;     // STS
  std::optional<TBand> Band_;         // none: where the layout put it
  TStage Stage_ = TStage::Fresh;      // Fresh: Zoom and Save disabled; Rendering: every button

  std::unique_ptr<TRenderEngine> Engine_;
  THistory History_;
};

extern TMainForm* MainForm;
