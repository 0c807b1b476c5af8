/*
 * Two writers share one interface. The BMP one writes its headers when it is made, then encodes
 * each row straight to the sink, counting rows so that too many or too few throw. The PNG one
 * turns each row's colours into palette indices and hands them to a PNG writer. MakePictureWriter
 * picks between them by format.
 */
#include "cli/picture_writer.h"

#include <stdexcept>
#include <vector>

#include "cli/picture_palette.h"
#include "cli/png_writer.h"
#include "toolkit/bmp.h"

namespace {
class TBmpWriter final : public TPictureWriter {
 public:
  TBmpWriter(std::uint32_t Width, std::uint32_t Height, TByteSink& Sink)
      : Sink_(Sink), Width_(Width), Height_(Height), Stored_(BmpRowSize(Width)) {
    // The check comes before any byte reaches the sink, so an oversized picture leaves the sink
    // untouched.
    if (BmpFileSize(Width, Height) > LargestBmpFile)
      throw std::length_error("larger than a BMP file can be");
    const std::vector<std::uint8_t> headers = BmpHeaders(Width, Height);
    Sink_.Write(headers.data(), headers.size());
  }

  bool BottomUp() const override { return true; }

  void AddRow(const TColourValue* Colours) override {
    if (Rows_ == Height_) throw std::logic_error("more rows than the picture has");
    EncodeBmpRow(Colours, Width_, Stored_.data());
    Sink_.Write(Stored_.data(), Stored_.size());
    ++Rows_;
  }

  void Finish() override {
    if (Rows_ != Height_) throw std::logic_error("rows missing from the picture");
  }

 private:
  TByteSink& Sink_;
  std::uint32_t Width_;
  std::uint32_t Height_;
  std::uint32_t Rows_ = 0;
  std::vector<std::uint8_t> Stored_;
};

class TPngPictureWriter final : public TPictureWriter {
 public:
  TPngPictureWriter(const TView& View, std::uint32_t Rows, TByteSink& Sink)
      : Png_(std::uint32_t(View.Width), Rows, View, Sink), Indices_(std::size_t(View.Width)) {}

  bool BottomUp() const override { return false; }

  void AddRow(const TColourValue* Colours) override {
    const TPicturePalette& palette = PicturePalette();
    // IndexOf throws for a colour outside the palette, so such a row never reaches the PNG writer.
    for (std::size_t x = 0; x < Indices_.size(); ++x) Indices_[x] = palette.IndexOf(Colours[x]);
    Png_.AddRow(Indices_.data());
  }

  void Finish() override { Png_.Finish(); }

 private:
  TPngWriter Png_;
  std::vector<std::uint8_t> Indices_;
};
}  // namespace

std::uint64_t BmpFileSize(std::uint32_t Width, std::uint32_t Height) {
  const std::vector<std::uint8_t> headers = BmpHeaders(1, 1);
  // The 64-bit product keeps a large row size times height from wrapping, so the check against
  // LargestBmpFile sees the true size.
  return headers.size() + std::uint64_t(BmpRowSize(Width)) * Height;
}

std::unique_ptr<TPictureWriter> MakePictureWriter(TImageFormat Format, const TView& View,
                                                  std::int32_t Rows, TByteSink& Sink) {
  if (Format == TImageFormat::Bmp)
    return std::make_unique<TBmpWriter>(std::uint32_t(View.Width), std::uint32_t(Rows), Sink);
  return std::make_unique<TPngPictureWriter>(View, std::uint32_t(Rows), Sink);
}
