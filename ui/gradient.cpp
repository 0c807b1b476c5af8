/*
 * Maps a line index to a mostly blue colour scaled by the height, and paints one horizontal line
 * per index.
 */
#include "ui/gradient.h"

namespace {
constexpr int TopLevel = 255;
constexpr int RedDivisor = 10;
constexpr int GreenDivisor = 20;
}  // namespace

TColor GradientColour(int I, int H) {
  // With H = 400 and I = 200, a = 127, giving RGB(12, 6, 127).
  const int a = I * TopLevel / H;
  return RGB(a / RedDivisor, a / GreenDivisor, a);
}

void PaintGradient(TCanvas* Canvas, int W, int H, TGradientOrder Order) {
  if (H <= 0) return;
  for (int step = 0; step <= H; ++step) {
    const int i = Order == TGradientOrder::BottomUp ? step : H - step;
    Canvas->SetPenColor(GradientColour(i, H));
    Canvas->MoveTo(0, H - i);
    Canvas->LineTo(W, H - i);
  }
}
