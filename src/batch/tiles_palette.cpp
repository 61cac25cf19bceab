/*
 * Loads a whole palette, from a file or the built-in default, and then cuts out the one row that a
 * picture uses. Count travels with the palette and decides which rows RowColours accepts. Both
 * steps report trouble through an Error text that callers check before using the colours.
 */
#include "batch/tiles_palette.h"

#include <algorithm>

#include "image/read_whole_file.h"
#include "palette/palette_file.h"

namespace vorbelle {
namespace {

TilesPalette Failed(std::string why) {
  TilesPalette result;
  result.Error = std::move(why);
  return result;
}

}  // namespace

TilesPalette DefaultTilesPalette() {
  TilesPalette result;
  result.Palette = DefaultPalette;
  // With all 256 entries counted, every row that fits in the table can be chosen.
  result.Count = 256;
  return result;
}

TilesPalette ReadTilesPalette(const std::string& path) {
  // The kind comes from the path alone, so an unsupported name is refused before the file is
  // opened.
  const PaletteFileKind kind = PaletteFileKindOf(path);
  if (kind == PaletteFileKind::Unknown)
    return Failed("η παλέτα '" + path +
                  "' δεν είναι αρχείο .vrp ούτε save state του NESticle (.st?) ή του ZSNES (.zs?)");
  const ReadResult read = ReadWholeFile(path);
  if (read.status != ReadResult::Status::Ok)
    return Failed("η παλέτα '" + path + "' δεν ανοίγει (" + read.error + ")");
  const ParsedPalette parsed = ParsePaletteFile(read.bytes, kind);
  switch (parsed.Error) {
    case PaletteParseError::None: break;
    case PaletteParseError::BadMagic:
    case PaletteParseError::BadFormatByte:
      return Failed("η παλέτα '" + path + "' δεν έχει τη σωστή μορφή VRP");
    case PaletteParseError::Truncated:
      return Failed("το save state '" + path + "' τελειώνει πριν από το τέλος της παλέτας του");
    case PaletteParseError::UnknownKind: return Failed("η παλέτα '" + path + "' δεν διαβάζεται");
  }
  TilesPalette result;
  result.Count = parsed.Count;
  // Only Count entries are copied; the rest keep the zeros the palette was initialised with, which
  // is black.
  std::copy_n(parsed.Entries.begin(), parsed.Count, result.Palette.begin());
  return result;
}

TilesColours RowColours(const TilesPalette& palette, int32_t bitsPerPixel, int64_t row) {
  TilesColours result;
  const int64_t rowSize = int64_t{1} << bitsPerPixel;
  // The rows the palette window offers: the palette's whole rows, or row 0
  // alone when it holds less than one (the rest of it black).
  const int64_t rows = std::clamp<int64_t>(palette.Count / rowSize, 1, 256 / rowSize);
  // At 4 bits a row has 16 entries, so a palette of 64 gives rows 0 to 3, while one of 10 divides
  // to 0 and is raised to 1. At 8 bits there is only row 0.
  if (row >= rows) {
    result.Error = "η σειρά " + std::to_string(row) + " της παλέτας δεν υπάρχει: με " +
                   std::to_string(rowSize) + " χρώματα ανά σειρά, η παλέτα των " +
                   std::to_string(palette.Count) + " χρωμάτων έχει " +
                   (rows == 1 ? std::string("μόνο τη σειρά 0")
                              : "τις σειρές 0 έως " + std::to_string(rows - 1));
    return result;
  }
  for (int64_t i = 0; i < rowSize; ++i) {
    // The chosen row is moved to the start of the table: with 16 colours, row 2 takes entries 32
    // to 47 and stores them at 0 to 15.
    const Bgr& c = palette.Palette[size_t(rowSize * row + i)];
    result.Colours[size_t(i)] = RgbQuad{c.Blue, c.Green, c.Red, 0};
  }
  return result;
}

}  // namespace vorbelle
