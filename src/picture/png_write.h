#pragma once
// Writing an indexed picture as a paletted PNG through libpng.

#include <cstddef>
#include <cstdint>

#include "picture/picture_write.h"

namespace vorbelle {

// The widest and tallest PNG the writer takes (libpng's own limit).
inline constexpr int32_t LargestPngSide = 1000000;

// The zlib level of the pixels, with no filter on any row, in IDAT chunks of
// at most PngIdatBytes.
inline constexpr int PngZlibLevel = 1;
inline constexpr size_t PngIdatBytes = 256 * 1024;

// Why a picture without pixels cannot be written.
inline constexpr const char* kPictureHasNoPixels = "η εικόνα δεν έχει pixels";

// A paletted PNG at the smallest depth that holds the picture's
// BitsPerPixel (1 and 2 as they are, 3 and 4 in 4 bits, more in 8) with
// exactly 2^BitsPerPixel colours, opaque, and no chunk but IHDR, PLTE, IDAT
// and IEND. Refused beyond LargestPngSide pixels across or down, and when an
// index does not fit BitsPerPixel.
EncodedPicture WritePng(const IndexedPicture& picture);

}  // namespace vorbelle
