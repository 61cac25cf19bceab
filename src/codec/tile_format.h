#pragma once
// The ten tile formats: their names, captions, depths and header sizes.

#include <array>
#include <cstdint>
#include <span>

namespace vorbelle {

// The number is also the Tag of the Format menu item, so it is a plain enum.
enum TTileFormat : uint8_t {
  tf1bpp,
  tfNES,
  tfGameBoy,
  tfVirtualBoy,
  tfNGPC,
  tfSNES3bpp,
  tfSNES,
  tfSMS,
  tfGenesis,
  tfGBA,
};

inline constexpr int TileFormatCount = 10;

struct TileFormatInfo {
  const char* Name;         // enumerator name, e.g. "tfGenesis"
  const char* MenuItem;     // menu item name, e.g. "Genesis1"
  const char* MenuCaption;  // UTF-8 caption with its & mnemonic
  const char* StatusName;   // UTF-8 text of status panel 2
  int32_t BitsPerPixel;
  int32_t BytesPerTile;     // always 8 * BitsPerPixel
  int32_t ScrollMinimum;    // lowest offset shown; tfNES depends on the image
};

extern const std::array<TileFormatInfo, TileFormatCount> TileFormats;

inline const TileFormatInfo& FormatInfo(TTileFormat f) { return TileFormats[f]; }

// The lowest byte offset a view of this image may show in format f: the
// format's header, or for NES the iNES header plus its 8 KiB CHR banks.
int32_t ScrollMinimum(TTileFormat f, std::span<const uint8_t> image);

// The format a view starts with, from its upper-cased extension (".NES"...).
TTileFormat InitialFormatForExtension(const char* upperExt);

// The format the format key switches to: the next one, wrapping after tfGBA.
inline TTileFormat NextTileFormat(TTileFormat f) {
  return f == tfGBA ? tf1bpp : static_cast<TTileFormat>(f + 1);
}

}  // namespace vorbelle
