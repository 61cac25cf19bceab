#pragma once
// A picture's colours beside the row of the palette a view shows: whether
// placing it by its indexes would change its colours, and placing it by colour.

#include <span>

#include "codec/tile_bitmap.h"
#include "picture/indexed_picture.h"

namespace vorbelle {

// Whether some index the picture's whole tiles use shows another colour in
// the row than in the picture (an index past the row shows as its low bits do,
// as the placing keeps only those).
bool ColoursDifferFromRow(const IndexedPicture& picture, std::span<const RgbQuad> row);

// Gives every pixel the index of the row's colour nearest to its own (by the
// sum of the channel differences, the lowest index on a tie); the picture's
// colours become the row's.
void MatchPictureToRow(IndexedPicture& picture, std::span<const RgbQuad> row);

}  // namespace vorbelle
