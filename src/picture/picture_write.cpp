/*
 * Sends a picture to the writer for its format and returns either outcome as an EncodedPicture.
 */
#include "picture/picture_write.h"

#include "picture/bmp_write.h"
#include "picture/png_write.h"

namespace vorbelle {

EncodedPicture EncodePicture(const IndexedPicture& picture, PictureFormat format) {
  if (format == PictureFormat::Png) return WritePng(picture);
  std::vector<uint8_t> bytes = WriteBmp8(picture);
  // WriteBmp8 signals refusal by an empty vector; a written file always has its headers.
  if (bytes.empty()) return {false, {}, kPictureHasNoPixels};
  return {true, std::move(bytes), {}};
}

}  // namespace vorbelle
