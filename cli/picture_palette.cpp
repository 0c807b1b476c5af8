/*
 * Builds an open-addressing hash table from each colour to its palette index, beside the ordered
 * colour list, so that IndexOf finds a pixel's index without searching the list. PicturePalette
 * hands out the one instance.
 */
#include "cli/picture_palette.h"

#include <stdexcept>

namespace {
constexpr std::int32_t PalettePeriod = 200;  // counts repeat their colours with this period
}  // namespace

TPicturePalette::TPicturePalette() {
  SlotIndices_.fill(-1);
  const auto add = [this](TColourValue Colour) {
    std::size_t slot = SlotOf(Colour);
    // Linear probing: an occupied slot that already holds this colour means it is listed, so a
    // colour that recurs among the counts gets no second index.
    while (SlotIndices_[slot] >= 0) {
      if (SlotColours_[slot] == Colour) return;
      slot = (slot + 1) % Slots;
    }
    SlotColours_[slot] = Colour;
    SlotIndices_[slot] = std::int16_t(Colours_.size());
    Colours_.push_back(Colour);
  };
  add(0);
  for (std::int32_t count = 0; count < PalettePeriod; ++count) add(PaletteColour(count));
}

std::size_t TPicturePalette::SlotOf(TColourValue Colour) {
  // Fibonacci hashing: the top bits of the product spread neighbouring colours apart.
  return std::size_t((Colour * 0x9E3779B1u) >> 23) % Slots;
}

std::uint8_t TPicturePalette::IndexOf(TColourValue Colour) const {
  for (std::size_t slot = SlotOf(Colour); SlotIndices_[slot] >= 0; slot = (slot + 1) % Slots) {
    if (SlotColours_[slot] == Colour) return std::uint8_t(SlotIndices_[slot]);
  }
  throw std::logic_error("a colour that is not in the palette");
}

const TPicturePalette& PicturePalette() {
  static const TPicturePalette palette;
  return palette;
}
