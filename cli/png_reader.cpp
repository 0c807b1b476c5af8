/*
 * Reads a PNG through stdio: the signature is checked by hand, then libpng takes the file, told
 * those eight bytes are read, and parses the chunks before the pixels. Each libpng call runs
 * inside RunPng, so a png_error from libpng or from the Read callback comes back as a C++
 * exception. TState owns the file and libpng's structures, released when the reader ends or its
 * constructor throws.
 */
#include "cli/png_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/png_guard.h"

namespace {
constexpr std::size_t SignatureSize = 8;
}  // namespace

struct TPngReader::TState {
  TPngErrors Errors;
  std::FILE* File = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;

  // Also runs when the constructor throws, since State_ is made first; that is what closes a file
  // whose signature is wrong.
  ~TState() {
    png_destroy_read_struct(&Png, &Info, nullptr);
    if (File != nullptr) std::fclose(File);
  }

  // libpng's input, with a message that tells a file cut short from one that cannot be read.
  static void Read(png_structp Png, png_bytep Data, std::size_t Size) {
    std::FILE* file = static_cast<std::FILE*>(png_get_io_ptr(Png));
    if (std::fread(Data, 1, Size, file) != Size)
      png_error(Png, std::ferror(file) ? "the file cannot be read" : "the file ends too soon");
  }
};

TPngReader::TPngReader(const std::string& Path) : State_(std::make_unique<TState>()) {
  TState& s = *State_;
  s.File = std::fopen(Path.c_str(), "rb");
  // errno is read straight after fopen, before another call can change it.
  if (s.File == nullptr) throw TPngFileUnopened(std::strerror(errno));
  png_byte signature[SignatureSize] = {};
  if (std::fread(signature, 1, SignatureSize, s.File) != SignatureSize ||
      png_sig_cmp(signature, 0, SignatureSize) != 0) {
    throw TPngError("not a PNG file");
  }
  s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.Errors, PngErrorFunction,
                                 PngWarningFunction);
  // Either creation failing leaves Info null, so one check covers both.
  if (s.Png != nullptr) s.Info = png_create_info_struct(s.Png);
  if (s.Info == nullptr) throw std::bad_alloc();
  RunPng(s.Png, s.Errors, [&] {
    png_set_read_fn(s.Png, s.File, TState::Read);
    // The stream is already past the signature, so libpng must not expect to read it again.
    png_set_sig_bytes(s.Png, int(SignatureSize));
    png_read_info(s.Png, s.Info);
  });
}

TPngReader::~TPngReader() = default;

std::uint32_t TPngReader::Width() const {
  return png_get_image_width(State_->Png, State_->Info);
}

std::uint32_t TPngReader::Height() const {
  return png_get_image_height(State_->Png, State_->Info);
}

bool TPngReader::IndexedBytes() const {
  const TState& s = *State_;
  return png_get_color_type(s.Png, s.Info) == PNG_COLOR_TYPE_PALETTE &&
         png_get_bit_depth(s.Png, s.Info) == 8 &&
         png_get_interlace_type(s.Png, s.Info) == PNG_INTERLACE_NONE;
}

std::vector<TColourValue> TPngReader::Palette() const {
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(State_->Png, State_->Info, &colours, &count) == 0) return {};
  std::vector<TColourValue> palette;
  for (int i = 0; i < count; ++i) {
    // Red goes in the low byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
    palette.push_back(TColourValue(colours[i].red) | TColourValue(colours[i].green) << 8 |
                      TColourValue(colours[i].blue) << 16);
  }
  return palette;
}

std::optional<std::string> TPngReader::Text(std::string_view Keyword) const {
  png_textp texts = nullptr;
  // Only the texts met by png_read_info, those before the pixels; the first whose key equals
  // Keyword wins.
  const int count = png_get_text(State_->Png, State_->Info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    if (texts[i].key == Keyword) return std::string(texts[i].text, texts[i].text_length);
  }
  return std::nullopt;
}

void TPngReader::ReadRow(std::uint8_t* Row) {
  TState& s = *State_;
  RunPng(s.Png, s.Errors, [&] { png_read_row(s.Png, Row, nullptr); });
}

void TPngReader::Finish() {
  TState& s = *State_;
  RunPng(s.Png, s.Errors, [&] { png_read_end(s.Png, nullptr); });
}

std::optional<TView> ReadPngView(const std::string& Path) {
  try {
    const TPngReader reader(Path);
    const std::optional<std::string> text = reader.Text(ViewKeyword);
    if (!text) return std::nullopt;
    return ParseView(*text);
  } catch (const TPngFileUnopened&) {
    throw;
  } catch (const TPngError&) {
    return std::nullopt;
  }
}
