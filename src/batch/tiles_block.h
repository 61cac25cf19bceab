#pragma once
// The batch tool's block of tiles: a run of tiles of an image laid out in
// rows of a picture, and a picture's tiles written back into an image.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/tile_bitmap.h"
#include "picture/indexed_picture.h"
#include "picture/picture_format.h"
#include "picture/picture_read.h"
#include "picture/picture_write.h"

namespace vorbelle {

// The most pixels a picture of the tool may have, out and in alike, so that
// every exported picture can be imported again: 32 Mi pixels, a 4 MiB image
// at 1 bit per pixel. The reader refuses a larger one from its header.
inline constexpr int64_t MaxTilesPicturePixels = LargestPicturePixels;

// A byte offset as the user may have typed it, in hex and in decimal: "0x400 (1024)".
std::string TilesPositionText(int64_t offset);

// Why nothing is read at an offset at or past the end of an image of `size` bytes.
std::string TilesPastTheEndText(int64_t offset, int64_t size);

// A block of tiles as it lies in an image: Rows rows of Columns tiles of
// Format, one after another from the start of Tiles, and the colours given
// for them.
struct TilesBlock {
  std::span<const uint8_t> Tiles;
  TTileFormat Format = tf1bpp;
  int32_t Columns = 0;
  int32_t Rows = 0;
  std::array<RgbQuad, 256> Colours{};
};

struct TilesExport {
  std::string Error;  // why nothing can be exported (UTF-8); empty when Block holds the tiles
  std::string Note;   // something the user should know about a successful export
  TilesBlock Block;
  IndexedPicture Picture;  // the block decoded, by ExportTiles only
};

// The tiles of format f from byte `offset` on, `columns` a row: `tiles` of
// them (a multiple of columns that lies inside the image), or when absent
// every whole row up to the image's end. Nothing is decoded: Block points
// into the image.
TilesExport ExportTilesBlock(std::span<const uint8_t> image, TTileFormat f, int64_t offset,
                             std::optional<int64_t> tiles, int64_t columns,
                             const std::array<RgbQuad, 256>& colours);

// ExportTilesBlock, and the picture of the block: its colour indexes as a
// view decodes them and the colours given, exactly as the view's export of
// the same block.
TilesExport ExportTiles(std::span<const uint8_t> image, TTileFormat f, int64_t offset,
                        std::optional<int64_t> tiles, int64_t columns,
                        const std::array<RgbQuad, 256>& colours);

// The block's picture file: a PNG straight from the tile bytes
// (WriteTilesPng), a BMP from the block's picture; either the same file as
// EncodePicture of ExportTiles' picture.
EncodedPicture EncodeTilesBlock(const TilesBlock& block, PictureFormat format);

struct TilesImport {
  std::string Error;  // why nothing was written (UTF-8); empty when the image holds the tiles
  std::string Note;
};

// Writes the picture's whole tiles into the image in format f, row by row from
// byte `offset`, each row `columns` tiles after the one before (when absent:
// the picture's width in tiles, so the tiles follow one another), as placing
// a pasted block writes them; each index keeps its low bits per pixel. Pixels
// right of and below the last whole tile are left out. The image is not
// touched unless every tile lies inside it and the picture is no wider than
// `columns`.
// Messages name the picture as pictureName.
TilesImport ImportTiles(std::span<uint8_t> image, TTileFormat f, int64_t offset,
                        std::optional<int64_t> columns, const IndexedPicture& picture,
                        std::string_view pictureName);

}  // namespace vorbelle
