#pragma once
// Which kind of picture file a name asks for.

#include <string_view>

namespace vorbelle {

enum class PictureFormat { Bmp, Png };

// ".PNG" in any case is a PNG; every other name, with or without an
// extension, is a Windows bitmap.
PictureFormat PictureFormatOf(std::string_view path);

}  // namespace vorbelle
