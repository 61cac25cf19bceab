/*
 * Carries tiles from a ROM image in memory to a picture and back. On export, ExportTilesBlock
 * checks the request and describes the tiles as a view into the image, ExportTiles also decodes
 * them, and EncodeTilesBlock makes the picture file. On import, ImportTiles finishes its checks
 * before EncodeBlockAt writes into the caller's bytes. Problems come back as text in Error, and an
 * exported block borrows the image, which must outlive it.
 */
#include "batch/tiles_block.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "batch/format_names.h"
#include "batch/tiles_arguments.h"
#include "codec/decode.h"
#include "codec/image_blocks.h"
#include "picture/picture_refusal.h"
#include "picture/tile_picture.h"
#include "picture/tiles_png.h"

namespace vorbelle {
namespace {

// Pixels along each side of a tile; it converts between picture pixels and whole tiles in both
// directions.
constexpr int32_t kTileSide = 8;

// A run's row length, as both commands take it.
std::optional<std::string> ColumnsRefused(int64_t columns) {
  // The lower bound keeps the divisions by columns in ExportTilesBlock away from zero, and the
  // upper one lets columns fit the int32 of TilesBlock. No value means accepted.
  if (columns >= 1 && columns <= LargestTilesNumber) return std::nullopt;
  return "το --columns πρέπει να είναι από 1 έως " + std::to_string(LargestTilesNumber);
}

// Starts with a space because it is appended straight after a number.
std::string TilesOf(TTileFormat f) {
  return std::string(" πλακίδια της μορφής ") + ShortFormatName(f);
}

// Bytes from the first tile's start to the last one's end, for rows of
// `width` tiles that start `step` bytes apart; the largest int64 when that
// does not fit.
int64_t SpanOfRows(int64_t rows, int64_t step, int64_t lastRowBytes) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  // Divides instead of multiplying, so the test itself cannot overflow; rows > 1 also keeps the
  // divisor above zero. The largest value is then refused by the caller's comparison with the
  // bytes left.
  if (rows > 1 && step > (kMost - lastRowBytes) / (rows - 1)) return kMost;
  return (rows - 1) * step + lastRowBytes;
}

// The block decoded as a view decodes its page, into a tile bitmap with the
// row's colours, and taken out of it as the view's export takes it.
IndexedPicture PictureOfBlock(const TilesBlock& block) {
  // The size is set before the bitmap is created, and the format before decoding. DecodeTiles gets
  // only a pointer without a length, so block.Tiles must really hold Columns * Rows tiles, as
  // ExportTilesBlock arranges.
  TTileBitmap bitmap;
  bitmap.TileWidth = bitmap.TileHeight = kTileSide;
  bitmap.ColCount = block.Columns;
  bitmap.RowCount = block.Rows;
  CreateTileDib(bitmap);
  SetDecodeFormat(bitmap, block.Format);
  bitmap.DecodeCols = bitmap.ColCount;
  bitmap.DecodeRows = bitmap.RowCount;
  bitmap.Info.bmiColors = block.Colours;
  DecodeTiles(block.Tiles.data(), bitmap);
  return PictureOfTiles(bitmap, 0, 0, bitmap.ColCount, bitmap.RowCount);
}

}  // namespace

std::string TilesPositionText(int64_t offset) {
  char hex[32];
  // The cast matches %llX; "0x" with 16 hex digits and the final zero fits well in the buffer.
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(offset));
  return std::string(hex) + " (" + std::to_string(offset) + ")";
}

std::string TilesPastTheEndText(int64_t offset, int64_t size) {
  return "η θέση " + TilesPositionText(offset) +
         " είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει " + std::to_string(size) + " bytes";
}

TilesExport ExportTilesBlock(std::span<const uint8_t> image, TTileFormat f, int64_t offset,
                             std::optional<int64_t> tiles, int64_t columns,
                             const std::array<RgbQuad, 256>& colours) {
  TilesExport result;
  const int64_t size = int64_t(image.size());
  const int64_t bytesPerTile = FormatInfo(f).BytesPerTile;
  // An offset equal to the size is refused too, so an empty image refuses every offset and at
  // least one byte is left below.
  if (offset < 0 || offset >= size) {
    result.Error = TilesPastTheEndText(offset, size);
    return result;
  }
  if (std::optional<std::string> refused = ColumnsRefused(columns)) {
    result.Error = *refused;
    return result;
  }
  // Rounds down, so a cut-off tile at the end is not counted: 900 bytes at 16 a tile give 56
  // tiles, with 4 bytes unused.
  const int64_t available = (size - offset) / bytesPerTile;
  const std::string fromOffset =
      "από τη θέση " + TilesPositionText(offset) + " ως το τέλος του ROM χωρούν ";
  int64_t count;
  if (tiles) {
    if (*tiles > available) {
      result.Error =
          fromOffset + std::to_string(available) + TilesOf(f) + ", όχι " + std::to_string(*tiles);
      return result;
    }
    // columns was checked above, so this never divides by zero. 40 tiles in rows of 16 would leave
    // 8 over and are refused, not cut, since the number was asked for explicitly.
    if (*tiles % columns != 0) {
      result.Error = "τα " + std::to_string(*tiles) + " πλακίδια δεν γεμίζουν σειρές των " +
                     std::to_string(columns) +
                     " (μια εικόνα έχει μόνο γεμάτες σειρές): δώστε --tiles πολλαπλάσιο του " +
                     std::to_string(columns) + " ή άλλο --columns";
      return result;
    }
    count = *tiles;
  } else {
    // Rounds down to whole rows: 56 tiles in rows of 16 give 48, and the note reports the other 8.
    // With fewer tiles than one row the count is 0, which is an error.
    count = available / columns * columns;
    if (count == 0) {
      result.Error = fromOffset + "μόνο " + std::to_string(available) + TilesOf(f) +
                     ", λιγότερα από μια σειρά των " + std::to_string(columns) +
                     ": δώστε μικρότερο --columns";
      return result;
    }
    if (count < available)
      result.Note = "σημείωση: τα τελευταία " + std::to_string(available - count) +
                    " πλακίδια πριν από το τέλος του ROM δεν γεμίζουν μια σειρά των " +
                    std::to_string(columns) + " και έμειναν έξω από την εικόνα";
  }
  // Each tile is 64 pixels, so a limit of 32 Mi pixels allows 524288 tiles.
  const int64_t pixels = count * kTileSide * kTileSide;
  if (pixels > MaxTilesPicturePixels) {
    result.Error = "η εικόνα των " + std::to_string(count) + " πλακιδίων θα είχε " +
                   std::to_string(pixels) + " pixels, περισσότερα από τα " +
                   std::to_string(MaxTilesPicturePixels) +
                   " που μπορεί να έχει: δώστε λιγότερα --tiles";
    return result;
  }

  // Both casts fit: columns passed ColumnsRefused, and the row count is no larger than the tile
  // count limited above. The subspan copies no tile bytes, so later changes to the image show in
  // the block.
  result.Block = {image.subspan(size_t(offset), size_t(count * bytesPerTile)), f, int32_t(columns),
                  int32_t(count / columns), colours};
  return result;
}

TilesExport ExportTiles(std::span<const uint8_t> image, TTileFormat f, int64_t offset,
                        std::optional<int64_t> tiles, int64_t columns,
                        const std::array<RgbQuad, 256>& colours) {
  TilesExport result = ExportTilesBlock(image, f, offset, tiles, columns, colours);
  // After an error Block is still empty, so there is nothing to decode and Picture keeps its
  // default.
  if (result.Error.empty()) result.Picture = PictureOfBlock(result.Block);
  return result;
}

EncodedPicture EncodeTilesBlock(const TilesBlock& block, PictureFormat format) {
  // PNG is written without building a bitmap or an IndexedPicture; the other formats need the
  // decoded picture first.
  if (format == PictureFormat::Png)
    return WriteTilesPng(block.Tiles, block.Format, block.Columns, block.Rows, block.Colours);
  return EncodePicture(PictureOfBlock(block), format);
}

TilesImport ImportTiles(std::span<uint8_t> image, TTileFormat f, int64_t offset,
                        std::optional<int64_t> columns, const IndexedPicture& picture,
                        std::string_view pictureName) {
  TilesImport result;
  const int64_t size = int64_t(image.size());
  const int64_t bytesPerTile = FormatInfo(f).BytesPerTile;
  if (offset < 0 || offset >= size) {
    result.Error = TilesPastTheEndText(offset, size);
    return result;
  }
  // Rounds down to whole tiles: 20 × 17 pixels give 2 × 2 tiles, with 4 columns and 1 row of
  // pixels left over for the note at the end.
  const int64_t width = picture.Width / kTileSide;
  const int64_t height = picture.Height / kTileSide;
  const std::string named = "η εικόνα '" + std::string(pictureName) + "' (" +
                            std::to_string(picture.Width) + " × " + std::to_string(picture.Height) +
                            " pixels)";
  // Either side under 8 pixels holds no whole tile. Past this point height is at least 1, as
  // SpanOfRows expects.
  if (width <= 0 || height <= 0) {
    result.Error = PictureWithoutTilesText(pictureName, picture.Width, picture.Height);
    return result;
  }
  const int64_t stride = columns.value_or(width);
  if (std::optional<std::string> refused = ColumnsRefused(stride)) {
    result.Error = *refused;
    return result;
  }
  // A row wider than the stride would run into the start of the next row and the two would
  // overwrite each other.
  if (width > stride) {
    result.Error = named + " έχει πλάτος " + std::to_string(width) +
                   " πλακίδια, περισσότερα από τα " + std::to_string(stride) + " του --columns";
    return result;
  }
  // The last row counts only its own tiles, so a picture may end partway along the image's last
  // page row. At 32 bytes a tile, 2 × 3 tiles with a stride of 16 need 2 * 512 + 64 = 1088 bytes,
  // not 1536.
  const int64_t span = SpanOfRows(height, stride * bytesPerTile, width * bytesPerTile);
  if (span > size - offset) {
    result.Error = "τα " + std::to_string(width) + " × " + std::to_string(height) + TilesOf(f) +
                   " της εικόνας '" + std::string(pictureName) + "', σε σειρές των " +
                   std::to_string(stride) + ", φτάνουν πέρα από το τέλος του ROM: από τη θέση " +
                   TilesPositionText(offset) + " χρειάζονται " + std::to_string(span) +
                   " bytes και ως το τέλος υπάρχουν " + std::to_string(size - offset);
    return result;
  }

  // The picture's tiles go through a tile bitmap as an imported picture goes
  // into the tile clipboard, and are encoded as a placed block is.
  TTileBitmap block;
  // Fills only the local bitmap, so a failure here still leaves the image untouched.
  if (!TilesFromPicture(block, picture, kTileSide, kTileSide)) {
    result.Error = named + " είναι πολύ μεγάλη";
    return result;
  }
  // The first write into the image. A new check belongs above this line, or an error could be
  // returned with tiles already changed. The stride is passed in tiles, not bytes.
  EncodeBlockAt(block, f, image, offset, stride);

  // Leftover pixels do not stop the import; they only add a note to a result whose Error is empty.
  const int right = picture.Width % kTileSide;
  const int below = picture.Height % kTileSide;
  if (right || below)
    result.Note = "σημείωση: " + named +
                  " δεν γεμίζει ολόκληρα πλακίδια: " + std::to_string(right) +
                  " στήλες pixels δεξιά και " + std::to_string(below) + " γραμμές κάτω έμειναν έξω";
  return result;
}

}  // namespace vorbelle
