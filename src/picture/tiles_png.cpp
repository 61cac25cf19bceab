/*
 * Checks a block of tiles against its byte count and the PNG size limit, then gives the PNG writer
 * a callback that packs rows from the tile bytes when it asks for them.
 */
#include "picture/tiles_png.h"

#include "codec/packed_rows.h"
#include "picture/png_write.h"

namespace vorbelle {

EncodedPicture WriteTilesPng(std::span<const uint8_t> tiles, TTileFormat f, int32_t columns, int32_t rows,
                             std::span<const RgbQuad, 256> colours, int32_t parts) {
  const int64_t width = int64_t(columns) * 8, height = int64_t(rows) * 8;
  // The sign tests come first so that the division never meets zero columns. 100 tiles in 32
  // columns make 3 full rows, so a request for 4 is refused.
  if (columns <= 0 || rows <= 0 || int64_t(tiles.size()) / FormatInfo(f).BytesPerTile / columns < rows)
    return {false, {}, kPictureHasNoPixels};
  if (width > LargestPngSide || height > LargestPngSide) return {false, {}, kPngTooLarge};
  PngRows png;
  png.Width = int32_t(width);
  png.Height = int32_t(height);
  png.BitsPerPixel = FormatInfo(f).BitsPerPixel;
  png.Colours = colours.data();
  png.Parts = parts;
  // Tile bytes hold no index beyond the format's bits; packing only reads them.
  png.Pack = [&](int32_t first, int32_t count, uint8_t* out, size_t stride) {
    PackTileRows(tiles.data(), f, columns, first, count, out, stride);
    return true;
  };
  return WritePngRows(png);
}

}  // namespace vorbelle
