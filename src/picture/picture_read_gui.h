#pragma once
// Reading BMP and PNG pictures as colour indexes, through Qt's image reader.
// Needs QtGui but no windows, no application object and no display.

#include <cstdint>
#include <span>
#include <string>

#include "picture/indexed_picture.h"

namespace vorbelle {

struct PictureReadResult {
  enum class Status {
    Ok,
    Empty,   // the file is empty or its header declares no pixels
    Failed,  // not readable as a picture; error says why
  } status;
  IndexedPicture picture;  // when Ok: at least 1 x 1 pixels
  std::string error;       // the reader's own reason (UTF-8) when Failed
};

// Reads a BMP (1, 4, 8, 16, 24 or 32 bits, RLE4, RLE8) or a PNG picture.
// A picture with a colour table (every BMP up to 8 bits, a paletted or low-depth
// grey PNG) keeps its pixel values and colours exactly; missing table entries
// are black. A picture without one (16, 24 or 32 bits, RGB or 8/16-bit grey
// PNG) has its alpha dropped and each pixel replaced by the index of the
// nearest colour of trueColourPalette (Qt's nearest-colour conversion, lowest
// index on a tie), which then becomes the picture's colours; with an empty
// palette Qt picks one, the picture's own colours in the order they first
// appear when it has at most 256.
PictureReadResult ReadPicture(std::span<const uint8_t> bytes,
                              std::span<const RgbQuad> trueColourPalette);

// The same for a file; a file that cannot be read gives the system's reason.
PictureReadResult ReadPictureFile(const std::string& path,
                                  std::span<const RgbQuad> trueColourPalette);

}  // namespace vorbelle
