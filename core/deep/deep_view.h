// A deep view: X, Y and SIDE taken exactly as their decimal texts, the picture's size and limit,
// and the precision of its arithmetic; how each pixel is coloured is left to deep_picture.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/region.h"

// The precision p of a deep picture's arithmetic, in bits.
inline constexpr std::int32_t MinPrecision = 64;
inline constexpr std::int32_t MaxPrecision = 100000;
// A deep view's numbers hold at most this many characters.
inline constexpr std::size_t MaxDeepDigits = 100000;

struct TDeepView {
  // Decimal numbers as ReadPlaneNumber's grammar takes them (any number of digits), exactly as
  // written; SIDE is greater than 0.
  std::string X, Y, Side;
  std::int32_t Width = PictureSize;
  std::int32_t Height = PictureSize;
  std::int32_t Limit = 1000;
  std::int32_t Precision = 0;  // p, MinPrecision to MaxPrecision
};

// The precision a deep view gets unless one is asked for: the bits that tell neighbouring pixels
// apart at the view's largest coordinate, ceil(log2(W * max(|X|, |Y|, |X + SIDE|,
// |Y + SIDE * H / W|, 1) / SIDE)), and 32 bits more, rounded up to a whole number of 64-bit
// words. Empty when a text is not a decimal number or SIDE is not above 0. The result may exceed
// MaxPrecision; the caller refuses such a view.
std::optional<std::int64_t> DefaultPrecision(std::string_view X, std::string_view Y,
                                             std::string_view Side, std::int32_t Width,
                                             std::int32_t Height);

// Whether today's mapping of Region onto a picture Width by Height gives two neighbouring
// columns or two neighbouring rows the same double coordinate: the picture would show blocks,
// and a deep picture is drawn instead.
bool NeighboursShareCoordinates(const TRegion& Region, std::int32_t Width, std::int32_t Height);

// The memory the reference orbit of a picture at Limit takes, in bytes.
std::uint64_t ReferenceBytes(std::int32_t Limit);
