// The blue-to-black background that both windows paint behind their controls.
#pragma once

#include "toolkit/graphics.h"

enum class TGradientOrder { BottomUp, TopDown };

// Draws H + 1 rows of width W, level 255 in the top row falling to 0 one row below the bottom;
// the order only changes which rows appear first. Draws nothing at a height of 0.
void PaintGradient(TCanvas* Canvas, int W, int H, TGradientOrder Order);

// The colour of the line with index I of a gradient H high (I = 0 lies in row H).
TColor GradientColour(int I, int H);
