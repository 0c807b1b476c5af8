/*
 * Builds the About box's controls in code when it is constructed and paints the blue gradient
 * behind them; the box begins hidden, and its one button carries mrOk as its modal result.
 */
#include "ui/about.h"

#include "ui/gradient.h"
#include "ui/resources.h"

TAboutBox* AboutBox = nullptr;

namespace {
const TFont DialogFont{"MS Sans Serif", 11, false, clWindowText};
const TFont DescriptionFont{"宋体", 14, false, clSilver};

const char* const Description =
    "    Ostrilo：本程序演示了曼德布罗集的绘制和放大，按<Reset>可以恢复原始图形，绘制完成后按住"
    "鼠标左键在图片上拖动即可选中放大区，按<Zoom>可以放大，理论上可以放大任意倍，但由于计算精度的"
    "原因，放大倍数超过一百万亿时会出现马赛克现象。";
}  // namespace

TAboutBox::TAboutBox(TComponent* Owner) : TForm(Owner) {
  LoadLayout();
}

void TAboutBox::LoadLayout() {
  SetCaption("关于本程序");
  SetFont(DialogFont);
  SetClientSize(347, 213);
  SetColor(clBlack);
  SetMinimizeBox(false);
  SetVisible(false);

  Panel1 = new TPanel(this);
  Panel1->SetBounds(8, 8, 330, 161);
  Panel1->SetTabOrder(-1);

  ProgramIcon = new TImage(this, Panel1);
  ProgramIcon->SetBounds(8, 8, 210, 60);
  ProgramIcon->LoadBitmap(LogoBitmap, LogoBitmapSize);

  Version = new TLabel(this, Panel1);
  Version->SetFont(DescriptionFont);
  Version->SetAutoSize(false);
  Version->SetWordWrap(true);
  Version->SetBounds(8, 64, 313, 89);
  Version->SetCaption(Description);

  OKButton = new TButton(this);
  OKButton->SetCaption("Super  Cool !");
  OKButton->SetBounds(7, 180, 330, 25);
  OKButton->SetDefault(true);
  // Default lets Enter press the button; mrOk ends a modal showing of the box.
  OKButton->SetModalResult(mrOk);
  OKButton->SetTabOrder(1);

  SetActiveControl(OKButton);
  OnPaint = Method(this, &TAboutBox::FormPaint);
}

void TAboutBox::FormPaint(TObject*) {
  // Whatever the order, the top row is brightest; TopDown draws from the top line down, covering
  // rows 0 to ClientHeight.
  PaintGradient(Canvas(), ClientWidth(), ClientHeight(), TGradientOrder::TopDown);
}
