#pragma once
// Decoding one page of an image for the view without reading past its end.

#include <cstdint>
#include <span>
#include <vector>

#include "codec/tile_bitmap.h"

namespace vorbelle {

// Decodes the page that starts `offset` (>= 0) bytes into `image` into `bitmap`,
// with the bitmap's decode geometry (DecodeSpan bytes). Bytes past the end of the
// image decode as zeros: a page that runs past the end, or starts beyond it, is
// decoded from a zero-padded copy in `scratch`, which the caller keeps from call
// to call so that paging allocates nothing once it is large enough. Reads no byte
// outside `image`; does nothing when the decode block does not fit the bitmap.
void DecodeImagePage(std::span<const uint8_t> image, int64_t offset, TTileBitmap& bitmap,
                     std::vector<uint8_t>& scratch);

}  // namespace vorbelle
