// The text that names a picture's view inside its PNG file, written and read back: the region,
// the limit, the picture's size, a deep picture's exact numbers and precision and, for a part
// file, which part it is. Where the text is stored is left to png_writer and png_reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/region.h"

// A picture's sides run from 1 to this many pixels.
inline constexpr std::int32_t MaxPixels = 1000000;

// The PNG text keyword under which the view is stored.
inline constexpr const char* ViewKeyword = "Ostrilo-View";

struct TPart {
  std::int32_t Index = 0;  // K, from 0
  std::int32_t Count = 1;  // N
  bool operator==(const TPart&) const = default;
};

// A deep picture's view as it was given: X, Y and SIDE as decimal texts, every digit kept, and
// the precision p of its arithmetic in bits (core/deep/deep_view.h).
struct TDeepNumbers {
  std::string X, Y, Side;
  std::int32_t Precision = 0;
  bool operator==(const TDeepNumbers&) const = default;
};

struct TView {
  TRegion Region{};  // a deep picture's: its numbers rounded to doubles
  std::int32_t Limit = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::optional<TPart> Part;              // a part file's; empty for a whole picture
  std::optional<TDeepNumbers> Deep = {};  // a deep picture's; empty for today's arithmetic
};

// Whether two views name the same whole picture: region bit for bit, limit and size, and a deep
// picture's numbers text for text and its precision.
bool SameWholePicture(const TView& A, const TView& B);

// "x=-0.748 y=0.095 side=0.006 limit=5000 size=400x400", and " part=1/4" for a part. Each number
// of the plane is the shortest decimal that reads back to the same double; a deep picture's are
// its texts as given, and " precision=P" follows the size.
std::string FormatView(const TView& View);

// The view a text names; empty unless it has exactly the fields FormatView writes, in any order,
// each once, with x, y and side read as the command line reads --render X Y SIDE, the size's
// sides from 1 to MaxPixels, and a part's K below its N and N no greater than the height. With
// precision= (MinPrecision to MaxPrecision) the view is deep, and its numbers are read as a deep
// view's (ReadDeepViewNumbers); without, they are today's doubles.
std::optional<TView> ParseView(std::string_view Text);

// The rows of part K of N of a picture Height rows high: rows floor(K * Height / N) to
// floor((K + 1) * Height / N) - 1.
struct TRowRange {
  std::int32_t First;
  std::int32_t Count;
};
TRowRange PartRows(std::int32_t Height, const TPart& Part);
