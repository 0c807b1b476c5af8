// Colours, fonts, bitmaps and the canvas that draws on a picture's bitmap or on a window while it
// paints; what is drawn is left to the handlers, and how a window paints to the backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
struct TPoint {
  int X = 0, Y = 0;
};

struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;  // character height in pixels
  bool Bold = false;
  TColor Color = clWindowText;
};

// A picture in memory, row 0 at the top. Each pixel is held as 0xFFRRGGBB, the order of the
// screen's 32-bit formats, so that a window shows the bitmap without converting it.
class TBitmap {
 public:
  TBitmap(int Width, int Height, TColor Fill);

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  // The colour value of a pixel inside the bitmap.
  TColor Pixel(int X, int Y) const { return ColourOf(Pixels_[Index(X, Y)]); }
  void SetPixel(int X, int Y, TColor Colour) { Pixels_[Index(X, Y)] = PixelOf(Colour); }
  // The pixels row by row, Width() to a row.
  const std::uint32_t* Pixels() const { return Pixels_.data(); }

  static constexpr std::uint32_t PixelOf(TColor Colour) {
    return 0xFF000000u | ((Colour & 0xFFu) << 16) | (Colour & 0xFF00u) | ((Colour >> 16) & 0xFFu);
  }
  static constexpr TColor ColourOf(std::uint32_t Pixel) {
    return ((Pixel >> 16) & 0xFFu) | (Pixel & 0xFF00u) | ((Pixel & 0xFFu) << 16);
  }

 private:
  std::size_t Index(int X, int Y) const { return std::size_t(Y) * std::size_t(Width_) + X; }
  int Width_;
  int Height_;
  std::vector<std::uint32_t> Pixels_;
};

// A window's surface while it paints; the backend draws on it.
class TPaintDevice {
 public:
  virtual void FillRect(const TRect& Area, TColor Colour) = 0;

 protected:
  ~TPaintDevice() = default;
};

// Draws with a one-pixel solid pen. A line covers its start point and every pixel up to, but not
// including, its end point.
class TCanvas {
 public:
  // A canvas on a bitmap, valid as long as the bitmap.
  explicit TCanvas(TBitmap* Bitmap) : Bitmap_(Bitmap) {}
  // A canvas on a window while it paints, valid only during the paint.
  explicit TCanvas(TPaintDevice* Device) : Device_(Device) {}

  TColor PenColor() const { return PenColor_; }
  void SetPenColor(TColor Colour) { PenColor_ = Colour; }
  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);

  // Black outside the bitmap and on a window.
  TColor Pixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Colour);

 private:
  friend class TImage;
  // Pixels written since the last call, as a bounding box; empty (Width 0) when none.
  TRect TakeChanges();
  void Plot(int X, int Y);
  bool Inside(int X, int Y) const;
  void Touch(int X, int Y);

  TBitmap* Bitmap_ = nullptr;
  TPaintDevice* Device_ = nullptr;
  TColor PenColor_ = clBlack;
  int PenX_ = 0;
  int PenY_ = 0;
  int ChangedLeft_ = 0, ChangedTop_ = 0, ChangedRight_ = -1, ChangedBottom_ = -1;
};
