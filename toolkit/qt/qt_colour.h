// Conversions between the program's colour values (0x00BBGGRR) and Qt's colours, for the window
// layer only.
#pragma once

#include <QColor>
#include <QRgb>

#include "toolkit/graphics.h"

inline QRgb QtRgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline QColor QtColour(TColor c) {
  return QColor(QtRgb(c));
}

inline TColor ColourValue(QRgb c) {
  return RGB(qRed(c), qGreen(c), qBlue(c));
}
