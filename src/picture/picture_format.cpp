/*
 * Chooses the picture format from the path's extension alone, never from file contents.
 */
#include "picture/picture_format.h"

#include "image/file_name.h"

namespace vorbelle {

PictureFormat PictureFormatOf(std::string_view path) {
  return UpperAscii(ExtensionOf(path)) == ".PNG" ? PictureFormat::Png : PictureFormat::Bmp;
}

}  // namespace vorbelle
