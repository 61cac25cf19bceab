// A picture's colours beside a view's row: when placing by index would change
// them, and placing by colour.

#include <gtest/gtest.h>

#include <array>

#include "picture/row_colours.h"

namespace vorbelle {
namespace {

// A 16 x 8 picture (two whole tiles) plus a column beyond them, of one index
// each tile: left, right, beyond.
IndexedPicture TwoTiles(uint8_t left, uint8_t right, uint8_t beyond) {
  IndexedPicture p;
  p.Width = 17;
  p.Height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 17; ++x) p.Pixels.push_back(x < 8 ? left : x < 16 ? right : beyond);
  return p;
}

constexpr RgbQuad kRow[4] = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};

TEST(RowColours, OnlyTheColoursOfUsedIndexesInWholeTilesCount) {
  struct Case {
    const char* what;
    uint8_t left, right, beyond;
    RgbQuad colourOf1, colourOf5;
    bool differ;
  };
  const Case cases[] = {
      {"the row's own colours", 1, 2, 3, kRow[1], {}, false},
      {"an unused index of another colour", 0, 2, 2, {9, 9, 9, 0}, {}, false},
      {"a used index of another colour", 1, 2, 2, {9, 9, 9, 0}, {}, true},
      {"an index past the row, shown as its low bits", 5, 2, 2, kRow[1], kRow[1], false},
      {"an index past the row in another colour", 5, 2, 2, kRow[1], {7, 7, 7, 0}, true},
      {"another colour outside the whole tiles only", 0, 2, 1, {9, 9, 9, 0}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexedPicture p = TwoTiles(c.left, c.right, c.beyond);
    for (size_t i = 0; i < 4; ++i) p.Colours[i] = kRow[i];
    p.Colours[1] = c.colourOf1;
    p.Colours[5] = c.colourOf5;
    EXPECT_EQ(ColoursDifferFromRow(p, kRow), c.differ);
  }
}

TEST(RowColours, PlacingByColourTakesTheNearestLowestOnATie) {
  IndexedPicture p = TwoTiles(0, 1, 2);
  p.Colours[0] = {0, 0, 190, 0};    // nearest to row entry 1
  p.Colours[1] = {0, 120, 120, 0};  // as near to 1 as to 2 (200 each): the lower, 1
  p.Colours[2] = {10, 10, 10, 0};   // nearest to 0
  MatchPictureToRow(p, kRow);
  EXPECT_EQ(p.At(0, 0), 1);
  EXPECT_EQ(p.At(8, 0), 1);
  EXPECT_EQ(p.At(16, 0), 0);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.Colours[i].rgbRed, kRow[i].rgbRed) << i;
  EXPECT_FALSE(ColoursDifferFromRow(p, kRow));
}

}  // namespace
}  // namespace vorbelle
