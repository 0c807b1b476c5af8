// The numbers of the plane, a view's X, Y and SIDE: read from decimal text by one set of rules
// wherever they come from (the command line, the window's --view, a paste, a PNG file's view),
// and written back as the shortest text that reads back to the same double.
#pragma once

#include <string>
#include <string_view>

#include "core/region.h"

// A number read in the C locale to the nearest double whatever the user's locale, as the edit
// boxes show them ("4.16333634234434E-17"). Only decimal numbers with at most one sign: no
// hexadecimal ones, no leading blanks, nothing after the number; no infinity nor NaN.
enum class TNumberFault { None, NotANumber, NotDecimal, NotFinite };
struct TPlaneNumber {
  double Value = 0;
  TNumberFault Fault = TNumberFault::None;
  bool RoundedToZero = false;  // a number too small for a double, read as 0
  // The text read, when it is a number: a decimal whose exact value Value is only the nearest
  // double to; empty after a fault.
  std::string Decimal;
};
TPlaneNumber ReadPlaneNumber(std::string_view Text);

// The shortest decimal text that reads back to the same double ("-0.748", "1e-13"); the boxes'
// 15 digits do not always.
std::string PlaneNumberText(double Value);

// What the view is for: the window also needs its magnification 4 / SIDE to be a double.
enum class TViewUse { Picture, Window };

// A view's three numbers as read, or the first that breaks the rules and why.
struct TViewNumbers {
  TPlaneNumber X, Y, Side;
  // The number named as the command line names it, its text and its fault ("SIDE: '0' is not
  // greater than 0"); empty when all three are read.
  std::string Fault;
  TRegion Region() const { return {X.Value, Y.Value, Side.Value}; }
};

// X and Y are plane numbers, and one too small for a double reads as 0. SIDE is a plane number
// greater than 0: one too small for a double is refused as rounding to 0, and for the window
// one whose magnification overflows (MagnificationFits) too.
TViewNumbers ReadViewNumbers(std::string_view X, std::string_view Y, std::string_view Side,
                             TViewUse Use);
