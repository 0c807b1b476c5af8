// The colours a picture of the set can hold, as one palette: black and the escape palette's
// colours, each once, with the index of every colour; PNG files store their pixels as these
// indices. Where the indices are written is left to png_writer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/escape.h"

class TPicturePalette {
 public:
  // Black first (index 0), then PaletteColour(0) to PaletteColour(199) in order, each colour that
  // came before left out: at most 201 colours.
  TPicturePalette();

  const std::vector<TColourValue>& Colours() const { return Colours_; }

  // The index of Colour; throws std::logic_error for a colour that is not in the palette, which
  // no count can give.
  std::uint8_t IndexOf(TColourValue Colour) const;

 private:
  static constexpr std::size_t Slots = 512;  // a power of two, well above the colours' number
  static std::size_t SlotOf(TColourValue Colour);

  std::vector<TColourValue> Colours_;
  std::array<TColourValue, Slots> SlotColours_{};
  std::array<std::int16_t, Slots> SlotIndices_{};  // -1 for an empty slot
};

// The one palette, built on first use.
const TPicturePalette& PicturePalette();
