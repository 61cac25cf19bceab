#pragma once
// A picture of colour indexes: what picture files carry in and out of the
// program. Pixel values are tile colour indexes, never matched to colours.

#include <array>
#include <cstdint>
#include <vector>

#include "codec/tile_bitmap.h"

namespace vorbelle {

struct IndexedPicture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;         // Width * Height indexes, rows top to bottom, no padding
  std::array<RgbQuad, 256> Colours{};  // rgbReserved is always 0
  // Bits each index needs (1 to 8): a block of tiles has its format's, so a
  // PNG of it is written at that depth with 2^BitsPerPixel colours.
  int32_t BitsPerPixel = 8;

  uint8_t At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

}  // namespace vorbelle
