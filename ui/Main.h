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
  double DragY = 0;
  std::int32_t AnchorPixelX = 0;
  bool CanSelect = false;
  bool Dragging = false;

 private:
  void LoadLayout();
  TRegion ShownRegion() const { return {RegionX, RegionY, RegionSize}; }
  void SetButtonsEnabled(bool Enabled);
  // Draws the shown region column by column; false when Escape or a close stopped it.
  bool DrawPicture();
  // Renders a view from the history without adding it again.
  void ShowView(const std::optional<TView>& View);
  // Sets the pending square from the press to pointer column X and sizes the band to it; false,
  // changing nothing, when the square would reach beyond the double range.
  bool FollowPointer(int X);

  std::unique_ptr<TRenderEngine> Engine_;
  THistory History_;
  bool Navigating_ = false;
};

extern TMainForm* MainForm;
