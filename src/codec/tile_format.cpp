/*
 * Holds the per-format table and picks a view's starting format and lowest offset. The table is
 * indexed by the enumerator's value, so its rows must keep the order of TTileFormat; a row out of
 * place would give a format another's tile size.
 */
#include "codec/tile_format.h"

#include <cstring>
#include <string_view>

namespace vorbelle {

const std::array<TileFormatInfo, TileFormatCount> TileFormats = {{
    {"tf1bpp", "N1BPP1", "&1BPP", "Μονόχρωμο [1BPP] ", 1, 8, 0},
    {"tfNES", "NES1", "&NES", "NES [2BPP]", 2, 16, 0},
    {"tfGameBoy", "GameBoy1", "&Gameboy ", "Game Boy [2BPP]", 2, 16, 0x150},
    {"tfVirtualBoy", "VirtualBoy1", "&Virtual Boy", "Virtual Boy [2BPP]", 2, 16, 0},
    {"tfNGPC", "NGPC1", "NG&PC", "NGPC [2BPP]", 2, 16, 0},
    {"tfSNES3bpp", "SNES3BPP1", "SNES &3BPP", "SNES [3BPP]", 3, 24, 512},
    {"tfSNES", "SNES1", "&SNES", "SNES [4BPP]", 4, 32, 512},
    {"tfSMS", "SMS1", "S&ega Master System", "SMS [4BPP]", 4, 32, 0},
    {"tfGenesis", "Genesis1", "&Genesis", "Genesis [4BPP]", 4, 32, 512},
    {"tfGBA", "GBA1", "Gameboy &Advance", "GBA [4BPP]", 4, 32, 0xC0},
}};

int32_t ScrollMinimum(TTileFormat f, std::span<const uint8_t> image) {
  if (f != tfNES) return TileFormats[f].ScrollMinimum;
  static constexpr uint8_t kINesMagic[4] = {0x4E, 0x45, 0x53, 0x1A};
  // The size test comes first because byte 5 is read below. That byte counts 8 KiB banks: a value
  // of 2 gives 16 + 8192 * 2 = 16400. An NES image without this header starts at 0.
  if (image.size() >= 6 && std::memcmp(image.data(), kINesMagic, 4) == 0)
    return 16 + 8192 * int32_t{image[5]};
  return 0;
}

TTileFormat InitialFormatForExtension(const char* upperExt) {
  // Compared exactly, dot and capitals included. The pointer must not be null; an unknown or empty
  // extension ends at tf1bpp.
  const std::string_view ext(upperExt);
  if (ext == ".NES") return tfNES;
  if (ext == ".SMC" || ext == ".SFC") return tfSNES;
  if (ext == ".GB" || ext == ".GBC") return tfGameBoy;
  if (ext == ".VB") return tfVirtualBoy;
  if (ext == ".NGP") return tfNGPC;
  // Game Gear tiles are laid out as the Master System's.
  if (ext == ".SMS" || ext == ".GG") return tfSMS;
  if (ext == ".SMD" || ext == ".MD" || ext == ".GEN") return tfGenesis;
  if (ext == ".GBA") return tfGBA;
  return tf1bpp;
}

}  // namespace vorbelle
