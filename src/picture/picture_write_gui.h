#pragma once
// Writing an indexed picture as a file's bytes: 8-bit BMP or 8-bit paletted
// PNG. Needs QtGui (for PNG) but no windows, no application object and no display.

#include <cstdint>
#include <string>
#include <vector>

#include "picture/indexed_picture.h"
#include "picture/picture_format.h"

namespace vorbelle {

struct EncodedPicture {
  bool ok;
  std::vector<uint8_t> bytes;  // the whole file when ok
  std::string error;           // the writer's reason otherwise
};

// The widest and tallest PNG the writer takes (libpng's own limit, which Qt keeps).
inline constexpr int32_t LargestPngSide = 1000000;

// An 8-bit paletted PNG through Qt's writer: the same indexes and all 256
// colours, opaque; refused beyond LargestPngSide pixels across or down.
EncodedPicture WritePng8(const IndexedPicture& picture);

// The file of the given kind: WriteBmp8 or WritePng8.
EncodedPicture EncodePicture(const IndexedPicture& picture, PictureFormat format);

}  // namespace vorbelle
