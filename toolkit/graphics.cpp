/*
 * Bitmap storage and the one-pixel pen. A canvas draws either into a bitmap, dropping pixels
 * outside it and growing a bounding box of touched pixels, or straight onto a paint device. TImage
 * takes that box through TakeChanges to learn what to repaint.
 */
#include "toolkit/graphics.h"

#include <algorithm>
#include <cstdlib>

// Negative sizes become 0, leaving an empty pixel vector; the size_t product avoids int overflow.
TBitmap::TBitmap(int Width, int Height, TColor Fill)
    : Width_(std::max(Width, 0)),
      Height_(std::max(Height, 0)),
      Pixels_(std::size_t(Width_) * std::size_t(Height_), PixelOf(Fill)) {}

void TCanvas::MoveTo(int X, int Y) {
  PenX_ = X;
  PenY_ = Y;
}

void TCanvas::LineTo(int X, int Y) {
  const int x0 = PenX_, y0 = PenY_;
  PenX_ = X;
  PenY_ = Y;
  // Only on a device: on a bitmap, rows go through Plot so that Touch records them.
  if (y0 == Y && x0 != X && Device_ != nullptr) {
    // Rows are the common case (the gradient): one fill instead of a pixel at a time.
    const int left = X > x0 ? x0 : X + 1;
    Device_->FillRect({left, Y, std::abs(X - x0), 1}, PenColor_);
    return;
  }
  // Bresenham's walk from the start point, stopping before the end point.
  const int dx = std::abs(X - x0), dy = -std::abs(Y - y0);
  const int sx = x0 < X ? 1 : -1, sy = y0 < Y ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  // The end point is never plotted, so a line to its own start point draws nothing.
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
  return X >= 0 && Y >= 0 && X < Bitmap_->Width() && Y < Bitmap_->Height();
}

TColor TCanvas::Pixel(int X, int Y) const {
  if (Bitmap_ == nullptr || !Inside(X, Y)) return clBlack;
  return Bitmap_->Pixel(X, Y);
}

void TCanvas::SetPixel(int X, int Y, TColor Colour) {
  if (Bitmap_ != nullptr) {
    // Off-bitmap writes are dropped without marking the box.
    if (!Inside(X, Y)) return;
    Bitmap_->SetPixel(X, Y, Colour);
    Touch(X, Y);
  } else if (Device_ != nullptr) {
    Device_->FillRect({X, Y, 1, 1}, Colour);
  }
}

void TCanvas::Plot(int X, int Y) {
  SetPixel(X, Y, PenColor_);
}

void TCanvas::Touch(int X, int Y) {
  // Right below Left marks the box as empty, so the first pixel starts a new box.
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
  // Touches at (3,4) and (7,2) give {3,2,5,3}; the box is then reset to empty.
  ChangedLeft_ = ChangedTop_ = 0;
  ChangedRight_ = ChangedBottom_ = -1;
  return r;
}
