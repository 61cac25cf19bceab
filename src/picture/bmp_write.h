#pragma once
// Writing an indexed picture as an uncompressed 8-bit Windows bitmap.

#include <cstdint>
#include <vector>

#include "picture/indexed_picture.h"

namespace vorbelle {

// Bytes of the file header and information header.
inline constexpr uint32_t BmpHeadersSize = 14 + 40;
// Where the pixels start: after both headers and the 256-entry colour table.
inline constexpr uint32_t BmpPixelOffset = BmpHeadersSize + 256 * 4;

// The whole file: "BM" file header, 40-byte information header (bottom-up,
// 8 bits, BI_RGB, sizes, resolutions and colour counts 0), all 256 colours,
// then the rows from the bottom up, each padded to 4 bytes (no padding when
// the width is a multiple of 4, as a block of tiles always is). Empty when
// the picture has no pixels, its pixel buffer does not match its size, or the
// file would not fit the format's 32-bit sizes.
std::vector<uint8_t> WriteBmp8(const IndexedPicture& picture);

}  // namespace vorbelle
