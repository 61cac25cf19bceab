#pragma once
// Writing an indexed picture as a file's bytes: 8-bit BMP, or PNG at the
// picture's own depth.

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

// The file of the given kind: WriteBmp8 or WritePng.
EncodedPicture EncodePicture(const IndexedPicture& picture, PictureFormat format);

}  // namespace vorbelle
