#pragma once
// How a window shows one row of its palette: through the colour table of the
// bitmap it paints.

#include <cstdint>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"

namespace vorbelle {

// Colour-table entries 0 .. rowSize - 1 become palette entries rowBase ..
// rowBase + rowSize - 1; the entries after them keep what they held.
void WriteRowIntoColourTable(TTileBitmap& bitmap, const TPalette& palette, int32_t rowSize,
                             int32_t rowBase);

}  // namespace vorbelle
