// Colours, fonts and the canvas that draws on a picture's bitmap or on a window while it paints;
// what is drawn is left to the handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QPainter;

// Colour value 0x00BBGGRR: red in the low byte, then green, then blue.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clAqua = 0xFFFF00;
// The system's window-text colour.
inline constexpr TColor clWindowText = 0x000000;

inline constexpr TColor RGB(int Red, int Green, int Blue) {
  return TColor(Red) | (TColor(Green) << 8) | (TColor(Blue) << 16);
}

// A rectangle in pixels; empty when its width or height is 0.
struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // character height in pixels
  bool Bold = false;
  TColor Color = clWindowText;
};

// Draws with a one-pixel solid pen. A line covers its start point and every pixel up to, but not
// including, its end point.
class TCanvas {
 public:
  // A canvas on a bitmap, valid as long as the bitmap.
  explicit TCanvas(QImage* Bitmap);
  // A canvas on a window while it paints, valid only during the paint.
  explicit TCanvas(QPainter* Painter);

  TColor PenColor() const { return PenColor_; }
  void SetPenColor(TColor Color) { PenColor_ = Color; }
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);

  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Color);

  // Pixels written since the last call, as a bounding box; empty (Width 0) when none.
  TRect TakeChanges();

 private:
  void Plot(int X, int Y);
  bool Inside(int X, int Y) const;
  void Touch(int X, int Y);

  QImage* Bitmap_ = nullptr;
  // The bitmap's 32-bit pixels, written directly: a render sets 160,000 of them one at a time.
  std::uint32_t* Bits_ = nullptr;
  int Stride_ = 0;
  int BitmapWidth_ = 0;
  int BitmapHeight_ = 0;
  QPainter* Painter_ = nullptr;
  TColor PenColor_ = clBlack;
  int PenX_ = 0;
  int PenY_ = 0;
  int ChangedLeft_ = 0, ChangedTop_ = 0, ChangedRight_ = -1, ChangedBottom_ = -1;
};
