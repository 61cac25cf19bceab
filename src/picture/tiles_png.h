#pragma once
// A block of tiles written as a PNG straight from its tile bytes, its rows
// packed at the format's own depth with no picture of one byte a pixel.

#include <cstdint>
#include <span>

#include "codec/tile_format.h"
#include "picture/picture_write.h"

namespace vorbelle {

// The PNG of `rows` rows of `columns` tiles of format f lying one after
// another from the start of `tiles` (which holds at least that many), in the
// first 2^bpp of `colours`: the same file as WritePng of PictureOfTiles of
// those tiles decoded. `parts` is PngRows::Parts: 0 for the writer's own
// choice.
EncodedPicture WriteTilesPng(std::span<const uint8_t> tiles, TTileFormat f, int32_t columns, int32_t rows,
                             std::span<const RgbQuad, 256> colours, int32_t parts = 0);

}  // namespace vorbelle
