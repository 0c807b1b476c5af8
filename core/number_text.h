// The text form of plane numbers and the magnification in the edit boxes: 15 significant digits,
// fixed or scientific notation; the caller supplies the decimal separator.
#pragma once

#include <string>
#include <string_view>

// Infinities and NaN, which the program never shows, read "INF", "-INF" and "NAN".
std::string NumberText(double Value, std::string_view DecimalSeparator = ".");
