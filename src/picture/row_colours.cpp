/*
 * Both functions work through a table with one entry for each of the 256 index values, so a colour
 * is compared or matched once, however many pixels share it.
 */
#include "picture/row_colours.h"

#include <array>

#include "picture/colour_match.h"

namespace vorbelle {

namespace {

constexpr int kTileSide = 8;

uint32_t Rgb(const RgbQuad& q) { return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue; }

}  // namespace

bool ColoursDifferFromRow(const IndexedPicture& picture, std::span<const RgbQuad> row) {
  if (row.empty()) return false;
  std::array<bool, 256> used{};
  // Rounded down to whole tiles: a width of 20 gives 16, and the last 4 columns have no say.
  const int32_t width = picture.Width / kTileSide * kTileSide;
  const int32_t height = picture.Height / kTileSide * kTileSide;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) used[picture.At(x, y)] = true;
  // The row has a power of two entries: the placing keeps an index's low bits.
  const size_t mask = row.size() - 1;
  // With 16 entries the mask is 15, so index 18 is compared with entry 2.
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i] && Rgb(picture.Colours[i]) != Rgb(row[i & mask])) return true;
  return false;
}

void MatchPictureToRow(IndexedPicture& picture, std::span<const RgbQuad> row) {
  ColourMatcher matcher(row);
  std::array<uint8_t, 256> to{};
  for (size_t i = 0; i < to.size(); ++i) to[i] = matcher.IndexOf(Rgb(picture.Colours[i]));
  for (uint8_t& p : picture.Pixels) p = to[p];
  // Cleared only now, since the table above is made from the old colours.
  picture.Colours = {};
  for (size_t i = 0; i < row.size() && i < picture.Colours.size(); ++i)
    picture.Colours[i] = RgbQuad{row[i].rgbBlue, row[i].rgbGreen, row[i].rgbRed, 0};
}

}  // namespace vorbelle
