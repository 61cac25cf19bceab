#pragma once
// Writing paletted PNGs through libpng: an indexed picture, or rows made a
// piece at a time by whoever has the pixels.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "codec/tile_bitmap.h"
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
// Why a picture beyond LargestPngSide cannot be written as a PNG.
inline constexpr const char* kPngTooLarge = "μια εικόνα PNG έχει έως 1.000.000 pixels σε πλάτος και σε ύψος";

// The rows of a paletted PNG, packed a piece at a time as the file is made.
struct PngRows {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerPixel = 8;          // 1 to 8; the rows' depth is PackedDepth of it
  const RgbQuad* Colours = nullptr;  // 2^BitsPerPixel of them
  // Packs rows first .. first + count - 1 at that depth, the first pixel in
  // a byte's highest bits, row i to out + i * stride; false when an index
  // does not fit BitsPerPixel. A large picture's rows are packed by several
  // threads at once, each its own rows.
  std::function<bool(int32_t first, int32_t count, uint8_t* out, size_t stride)> Pack;
  // The parts the rows are deflated in at once (DeflateRows); 0 for
  // DeflateParts of the rows' bytes, which keeps a picture below 2 MiB of
  // rows in one part: the file libpng's row interface makes.
  int32_t Parts = 0;
};

// The PNG of those rows at PackedDepth(BitsPerPixel) with exactly
// 2^BitsPerPixel colours, opaque, and no chunk but IHDR, PLTE, IDAT and IEND.
// Refused without pixels, beyond LargestPngSide pixels across or down, and
// when Pack finds an index that does not fit.
EncodedPicture WritePngRows(const PngRows& rows);

// The picture's PNG through WritePngRows, at its BitsPerPixel (8 when it has
// none from 1 to 8).
EncodedPicture WritePng(const IndexedPicture& picture);

}  // namespace vorbelle
