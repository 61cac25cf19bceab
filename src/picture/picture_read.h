#pragma once
// Reading BMP and PNG pictures as colour indexes: our own BMP reader and
// libpng, with no toolkit, no windows and no display.

#include <cstdint>
#include <span>
#include <string>

#include "picture/indexed_picture.h"

namespace vorbelle {

// The most pixels any caller lets a picture have: a whole 4 MiB image at 1
// bit per pixel.
inline constexpr int64_t LargestPicturePixels = int64_t{32} * 1024 * 1024;

struct PictureReadResult {
  enum class Status {
    Ok,
    Empty,     // the file is empty or its header declares no pixels
    TooLarge,  // its header declares more pixels than the caller takes
    Failed,    // not readable as a picture; error says why
  } status;
  IndexedPicture picture;  // when Ok: at least 1 x 1 pixels
  std::string error;       // the reader's own reason (UTF-8, Greek) when Failed
  int64_t Width = 0;       // as the header declares them, when TooLarge
  int64_t Height = 0;
};

// Reads a BMP (1, 4, 8, 16, 24 or 32 bits, RLE4, RLE8, bit fields, top-down,
// the old 12-byte header) or a PNG (every colour type, depth and interlace).
// A picture of more than maxPixels is refused from its header, before any
// pixel is decoded or any memory for them is taken.
// A picture with a colour table (every BMP up to 8 bits, a paletted or 1, 2
// or 4-bit grey PNG, a 1-bit one white first) keeps its pixel values and colours exactly; missing
// table entries are black. A picture without one (16, 24 or 32 bits, RGB or
// 8/16-bit grey PNG) has its alpha dropped and each pixel replaced by the
// index of the nearest colour of trueColourPalette (by the sum of the
// channel differences, lowest index on a tie), which then becomes the
// picture's colours; with an empty palette, the picture's own colours in the
// order they first show from the top, up to 256, later ones taking the
// nearest of those. The picture's
// BitsPerPixel is 8.
// Nothing is printed: the libraries' own messages only decide the reason.
PictureReadResult ReadPicture(std::span<const uint8_t> bytes,
                              std::span<const RgbQuad> trueColourPalette,
                              int64_t maxPixels = LargestPicturePixels);

// The same for a file; a file that cannot be read gives the system's reason.
PictureReadResult ReadPictureFile(const std::string& path,
                                  std::span<const RgbQuad> trueColourPalette,
                                  int64_t maxPixels = LargestPicturePixels);

}  // namespace vorbelle
