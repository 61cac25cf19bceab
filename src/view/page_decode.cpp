/*
 * Decodes a page straight from the image when all its bytes are there, otherwise from a
 * zero-padded copy.
 */
#include "view/page_decode.h"

#include <cstring>

#include "codec/decode.h"

namespace vorbelle {

namespace {

bool BlockFitsBitmap(const TTileBitmap& b) {
  // Summed in 64 bits so that large counts cannot wrap and seem to fit.
  return b.Bits && b.DestCol >= 0 && b.DestRow >= 0 &&
         int64_t(b.DestCol) + b.DecodeCols <= b.ColCount &&
         int64_t(b.DestRow) + b.DecodeRows <= b.RowCount;
}

}  // namespace

void DecodeImagePage(std::span<const uint8_t> image, int64_t offset, TTileBitmap& bitmap,
                     std::vector<uint8_t>& scratch) {
  if (!BlockFitsBitmap(bitmap)) return;
  const int64_t span = DecodeSpan(bitmap);
  // Negative when the page starts beyond the end; then nothing is copied and all of scratch stays
  // zero.
  const int64_t available = int64_t(image.size()) - offset;
  if (available >= span) {
    DecodeTiles(image.data() + offset, bitmap);
    return;
  }
  // What lies beyond the end shows colour 0.
  scratch.assign(size_t(span), 0);
  if (available > 0) std::memcpy(scratch.data(), image.data() + offset, size_t(available));
  DecodeTiles(scratch.data(), bitmap);
}

}  // namespace vorbelle
