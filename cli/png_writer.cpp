#include "cli/png_writer.h"

#include <stdexcept>
#include <vector>

#include "cli/picture_palette.h"
#include "cli/png_guard.h"

#ifndef OSTRILO_VERSION
#error "OSTRILO_VERSION, the project's version, comes from the build"
#endif

namespace {
// Measured on two 2000 x 2000 pictures (bench/results.md): the pictures are runs of flat colour,
// which deflate alone shrinks well. Row filters gained at most 0.7 % on the detailed picture and
// lost up to 4 % on the plain one, for up to twice the time; the strongest level shrank the plain
// picture by 13 % for a few tens of milliseconds, little beside the render.
constexpr int RowFilters = PNG_FILTER_NONE;
constexpr int CompressionLevel = 9;
}  // namespace

std::string SoftwareText() {
  return std::string("Ostrilo ") + OSTRILO_VERSION;
}

struct TPngWriter::TState {
  TPngErrors Errors;
  TByteSink* Sink = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::uint32_t Height = 0;
  std::uint32_t Rows = 0;

  ~TState() { png_destroy_write_struct(&Png, &Info); }

  // libpng's output: handed to the sink; a failure there ends the libpng call in progress.
  static void Write(png_structp Png, png_bytep Data, std::size_t Size) {
    auto* state = static_cast<TState*>(png_get_io_ptr(Png));
    if (!state->Forward(Data, Size)) png_error(Png, "the picture could not be written");
  }
  bool Forward(const std::uint8_t* Data, std::size_t Size) noexcept {
    try {
      Sink->Write(Data, Size);
      return true;
    } catch (...) {
      Errors.Thrown = std::current_exception();
      return false;
    }
  }
  // Every byte goes to the sink as it comes; the sink buffers on its own.
  static void Flush(png_structp) {}
};

TPngWriter::TPngWriter(std::uint32_t Width, std::uint32_t Height, const TView& View,
                       TByteSink& Sink)
    : State_(std::make_unique<TState>()) {
  TState& s = *State_;
  s.Sink = &Sink;
  s.Height = Height;
  s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.Errors, PngErrorFunction,
                                  PngWarningFunction);
  if (s.Png != nullptr) s.Info = png_create_info_struct(s.Png);
  if (s.Info == nullptr) throw std::bad_alloc();

  const std::vector<TColourValue>& colours = PicturePalette().Colours();
  std::vector<png_color> palette;
  for (const TColourValue colour : colours) {
    palette.push_back(
        {png_byte(colour & 0xFF), png_byte((colour >> 8) & 0xFF), png_byte((colour >> 16) & 0xFF)});
  }
  std::string software = SoftwareText();
  std::string view = FormatView(View);
  png_text texts[2] = {};
  texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[0].key = const_cast<char*>("Software");
  texts[0].text = software.data();
  texts[1].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[1].key = const_cast<char*>(ViewKeyword);
  texts[1].text = view.data();

  RunPng(s.Png, s.Errors, [&] {
    png_set_write_fn(s.Png, &s, TState::Write, TState::Flush);
    png_set_IHDR(s.Png, s.Info, Width, Height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(s.Png, s.Info, palette.data(), int(palette.size()));
    png_set_text(s.Png, s.Info, texts, 2);
    png_set_filter(s.Png, PNG_FILTER_TYPE_BASE, RowFilters);
    png_set_compression_level(s.Png, CompressionLevel);
    png_write_info(s.Png, s.Info);
  });
}

TPngWriter::~TPngWriter() = default;

void TPngWriter::AddRow(const std::uint8_t* Indices) {
  TState& s = *State_;
  if (s.Rows == s.Height) throw std::logic_error("more rows than the picture has");
  RunPng(s.Png, s.Errors, [&] { png_write_row(s.Png, Indices); });
  ++s.Rows;
}

void TPngWriter::Finish() {
  TState& s = *State_;
  if (s.Rows != s.Height) throw std::logic_error("rows missing from the picture");
  RunPng(s.Png, s.Errors, [&] { png_write_end(s.Png, nullptr); });
}
