#pragma once
// Reading a Windows bitmap as colour indexes, without any toolkit.

#include <cstdint>
#include <span>

#include "picture/picture_read.h"

namespace vorbelle {

// A file that starts with "BM", as ReadPicture describes it: 1, 4 and 8 bits
// keep their indexes and colour table (a two-colour one in the file's order),
// RLE8 and RLE4 leave colour 0 where the stream sets nothing, 16 and 32 bits
// take their bit fields (each field scaled as v * (256 / (largest v + 1))),
// 24 and 32 bits are blue, green, red. An uncompressed bitmap that ends
// before its rows do is refused, and so is one that declares more than
// maxPixels, before anything is decoded.
PictureReadResult ReadBmp(std::span<const uint8_t> bytes, std::span<const RgbQuad> trueColourPalette,
                          int64_t maxPixels);

}  // namespace vorbelle
