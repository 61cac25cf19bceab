/*
 * Maps 0xRRGGBB colours to one-byte indexes through a list of at most 256 colours. IndexOf answers
 * from its cache and calls Lookup on a miss; Lookup searches or extends the list and otherwise
 * falls back on Nearest. Renumbering belongs after the last pixel is matched and before Colours is
 * read, because it changes what the indexes mean.
 */
#include "picture/colour_match.h"

#include <algorithm>
#include <cstdlib>

namespace vorbelle {

ColourMatcher::ColourMatcher(std::span<const RgbQuad> palette) : own_(palette.empty()) {
  for (const RgbQuad& c : palette.first(std::min<size_t>(palette.size(), 256)))
    colours_.push_back(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
}

uint8_t ColourMatcher::Lookup(uint32_t rgb) {
  if (own_) {
    const auto known = std::find(colours_.begin(), colours_.end(), rgb);
    if (known != colours_.end()) return uint8_t(known - colours_.begin());
    if (colours_.size() < 256) {
      colours_.push_back(rgb);
      return uint8_t(colours_.size() - 1);
    }
  }
  // The picture's own colours get here only once the list is full. It no longer grows then, so a
  // nearest index kept in the cache stays right.
  return Nearest(rgb);
}

uint8_t ColourMatcher::Nearest(uint32_t rgb) const {
  const auto channel = [](uint32_t c, int shift) { return int((c >> shift) & 0xFF); };
  size_t best = 0;
  // Above the largest possible distance, 3 * 255 = 765, so the first entry is always taken; the
  // strict comparison below then keeps the lowest index on a tie.
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < colours_.size(); ++i) {
    const uint32_t c = colours_[i];
    const int distance = std::abs(channel(rgb, 16) - channel(c, 16)) +
                         std::abs(channel(rgb, 8) - channel(c, 8)) +
                         std::abs(channel(rgb, 0) - channel(c, 0));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return uint8_t(best);
}

void ColourMatcher::NumberInOrderOfShowing(std::vector<uint8_t>& pixels) {
  if (!own_) return;
  // Old index to new, -1 until met: pixels 2, 0, 2 become 0, 1, 0. Colours that no pixel uses drop
  // out.
  std::array<int, 256> number;
  number.fill(-1);
  std::vector<uint32_t> ordered;
  for (uint8_t& index : pixels) {
    if (number[index] < 0) {
      number[index] = int(ordered.size());
      ordered.push_back(colours_[index]);
    }
    index = uint8_t(number[index]);
  }
  colours_ = std::move(ordered);
  // Cached indexes follow the old numbering, so they must go.
  for (Slot& slot : cache_) slot = {};
}

std::array<RgbQuad, 256> ColourMatcher::Colours() const {
  std::array<RgbQuad, 256> colours{};
  for (size_t i = 0; i < colours_.size(); ++i)
    colours[i] = {uint8_t(colours_[i]), uint8_t(colours_[i] >> 8), uint8_t(colours_[i] >> 16), 0};
  return colours;
}

}  // namespace vorbelle
