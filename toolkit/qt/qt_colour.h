// Conversions between the program's colour values (0x00BBGGRR) and Qt's colours, for the
// backend only.
#pragma once

#include <QColor>
#include <QRgb>

#include "toolkit/graphics.h"

inline QRgb QtRgb(TColor c) {
  return TBitmap::PixelOf(c);
}

inline QColor QtColour(TColor c) {
  return QColor(QtRgb(c));
}

inline TColor ColourValue(QRgb c) {
  return RGB(qRed(c), qGreen(c), qBlue(c));
}
