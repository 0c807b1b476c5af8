// The texts beside the picture: the corners of a square and the magnification, as the edit boxes
// show them. The window and its tests both take them from here.
#pragma once

#include <string>
#include <string_view>

#include "core/region.h"

// The four corner boxes: lower-left X and Y (Edit1, Edit2), upper-right X and Y (Edit4, Edit5).
// The upper-right corner is the lower-left one plus the side, summed in double-extended.
struct TCornerTexts {
  std::string Left, Bottom, Right, Top;
  bool operator==(const TCornerTexts&) const = default;
};

TCornerTexts CornerTexts(const TRegion& Square, std::string_view DecimalSeparator = ".");

// The magnification box (Edit6): how many times smaller than the default square the side is.
std::string MagnificationText(double Side, std::string_view DecimalSeparator = ".");
