/*
 * Formats a square's corners and its magnification as edit-box text, with the caller's decimal
 * separator.
 */
#include "core/view_texts.h"

#include "core/number_text.h"

TCornerTexts CornerTexts(const TRegion& Square, std::string_view DecimalSeparator) {
  return {NumberText(Square.X, DecimalSeparator), NumberText(Square.Y, DecimalSeparator),
          NumberText(ExtendedSum(Square.X, Square.Size), DecimalSeparator),
          NumberText(ExtendedSum(Square.Y, Square.Size), DecimalSeparator)};
}

// Only the magnification is formatted, not the side itself.
std::string MagnificationText(double Side, std::string_view DecimalSeparator) {
  return NumberText(Magnification(Side), DecimalSeparator);
}
