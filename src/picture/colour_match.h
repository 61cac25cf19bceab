#pragma once
// Colour indexes for a picture that has colours but no colour table.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/tile_bitmap.h"

namespace vorbelle {

// Gives each colour an index. With a palette: the index of its nearest entry,
// nearest by the sum of the red, green and blue differences, the lowest index
// on a tie. Without one: the picture's own colours numbered in the order they
// first come, up to 256 of them; a later new colour takes the nearest of those.
class ColourMatcher {
 public:
  explicit ColourMatcher(std::span<const RgbQuad> palette);

  // The index of a colour given as 0xRRGGBB.
  uint8_t IndexOf(uint32_t rgb) {
    Slot& slot = cache_[Hash(rgb)];
    if (slot.Rgb != rgb) slot = {rgb, Lookup(rgb)};
    return slot.Index;
  }

  // For a picture whose pixels were matched out of order (an interlaced one):
  // its own colours numbered again in the order they first show from the top.
  void NumberInOrderOfShowing(std::vector<uint8_t>& pixels);

  // The palette's colours, or the picture's own in their order; the rest black.
  std::array<RgbQuad, 256> Colours() const;

 private:
  struct Slot {
    uint32_t Rgb = 0xFFFFFFFF;  // no colour: the top byte of a real one is 0
    uint8_t Index = 0;
  };
  static size_t Hash(uint32_t rgb) { return (rgb * 2654435761u) >> 20; }
  uint8_t Lookup(uint32_t rgb);
  uint8_t Nearest(uint32_t rgb) const;

  std::vector<uint32_t> colours_;  // 0xRRGGBB, at most 256
  bool own_;                       // the picture's own colours are gathered
  std::vector<Slot> cache_ = std::vector<Slot>(4096);
};

}  // namespace vorbelle
