#include "toolkit/graphics.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "toolkit/qt/qt_colour.h"

TCanvas::TCanvas(QImage* Bitmap) : Bitmap_(Bitmap) {
  // The bitmap is 32-bit RGB (0xffRRGGBB per pixel); taking its bits once makes it our own copy.
  Bits_ = reinterpret_cast<std::uint32_t*>(Bitmap_->bits());
  Stride_ = static_cast<int>(Bitmap_->bytesPerLine() / sizeof(std::uint32_t));
  BitmapWidth_ = Bitmap_->width();
  BitmapHeight_ = Bitmap_->height();
}

TCanvas::TCanvas(QPainter* Painter) : Painter_(Painter) {}

void TCanvas::MoveTo(int X, int Y) {
  PenX_ = X;
  PenY_ = Y;
}

void TCanvas::LineTo(int X, int Y) {
  const int x0 = PenX_, y0 = PenY_;
  PenX_ = X;
  PenY_ = Y;
  if (y0 == Y && x0 != X && Painter_ != nullptr) {
    // Rows are the common case (the gradient): one fill instead of a pixel at a time.
    const int left = X > x0 ? x0 : X + 1;
    Painter_->fillRect(left, Y, std::abs(X - x0), 1, QtColour(PenColor_));
    return;
  }
  // Bresenham's walk from the start point, stopping before the end point.
  const int dx = std::abs(X - x0), dy = -std::abs(Y - y0);
  const int sx = x0 < X ? 1 : -1, sy = y0 < Y ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  while (x != X || y != Y) {
    Plot(x, y);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

bool TCanvas::Inside(int X, int Y) const {
  return X >= 0 && Y >= 0 && X < BitmapWidth_ && Y < BitmapHeight_;
}

TColor TCanvas::Pixel(int X, int Y) const {
  if (Bits_ == nullptr || !Inside(X, Y)) return clBlack;
  return ColourValue(Bits_[std::size_t(Y) * Stride_ + X]);
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  if (Bits_ != nullptr) {
    if (!Inside(X, Y)) return;
    Bits_[std::size_t(Y) * Stride_ + X] = QtRgb(Color);
    Touch(X, Y);
  } else if (Painter_ != nullptr) {
    Painter_->fillRect(X, Y, 1, 1, QtColour(Color));
  }
}

void TCanvas::Plot(int X, int Y) {
  SetPixel(X, Y, PenColor_);
}

void TCanvas::Touch(int X, int Y) {
  if (ChangedRight_ < ChangedLeft_) {
    ChangedLeft_ = ChangedRight_ = X;
    ChangedTop_ = ChangedBottom_ = Y;
    return;
  }
  ChangedLeft_ = std::min(ChangedLeft_, X);
  ChangedRight_ = std::max(ChangedRight_, X);
  ChangedTop_ = std::min(ChangedTop_, Y);
  ChangedBottom_ = std::max(ChangedBottom_, Y);
}

TRect TCanvas::TakeChanges() {
  TRect r;
  if (ChangedRight_ >= ChangedLeft_) {
    r = {ChangedLeft_, ChangedTop_, ChangedRight_ - ChangedLeft_ + 1,
         ChangedBottom_ - ChangedTop_ + 1};
  }
  ChangedLeft_ = ChangedTop_ = 0;
  ChangedRight_ = ChangedBottom_ = -1;
  return r;
}
