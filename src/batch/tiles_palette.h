#pragma once
// The colours of the batch tool's pictures: a palette file, an emulator save
// state or the default palette, and the row of it a picture carries.

#include <array>
#include <cstdint>
#include <string>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"

namespace vorbelle {

struct TilesPalette {
  std::string Error;  // why the palette could not be had (UTF-8); empty when it was
  TPalette Palette{};
  int32_t Count = 0;  // entries that carry colours
};

// The palette a view gets when no palette file loads: all 256 entries.
TilesPalette DefaultTilesPalette();

// The palette of a VRP file or a NESticle / ZSNES save state, read with the
// parsers the views use; the entries the file does not give are black, as in
// a view that loaded it when it opened.
TilesPalette ReadTilesPalette(const std::string& path);

struct TilesColours {
  std::string Error;  // why the row cannot be shown; empty when it can
  std::array<RgbQuad, 256> Colours{};
};

// A picture's colour table, as a view opened in a format of bitsPerPixel
// shows palette row `row`: entries 0..2^bpp-1 are that row, every other
// entry is 0. The rows are those the palette window offers: the palette's
// whole rows of 2^bpp entries, or row 0 alone when it holds fewer.
TilesColours RowColours(const TilesPalette& palette, int32_t bitsPerPixel, int64_t row);

}  // namespace vorbelle
