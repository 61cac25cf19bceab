#pragma once
// Reading a PNG picture as colour indexes through libpng.

#include <cstdint>
#include <span>

#include "picture/picture_read.h"

namespace vorbelle {

// A file with the PNG signature, as ReadPicture describes it. Only its IHDR,
// PLTE, tRNS, IDAT and IEND chunks are read (PngPixelChunks): no gamma, no
// colour profile, no text. Paletted pictures and grey ones of 2 or 4 bits
// keep their values as indexes (grey levels get an even ramp from black to
// white), and a 1-bit grey one has white as 0 and black as 1; the others are
// matched to trueColourPalette, 16-bit channels rounded to 8 bits. Interlaced pictures are read pass by pass, so
// no more memory than the picture's indexes and one row is ever taken; a
// picture of more than maxPixels is refused from its IHDR before libpng
// reads it.
PictureReadResult ReadPng(std::span<const uint8_t> bytes, std::span<const RgbQuad> trueColourPalette,
                          int64_t maxPixels);

}  // namespace vorbelle
