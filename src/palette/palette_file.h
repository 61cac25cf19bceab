#pragma once
// Palette files as bytes: reading VRP files and the palette blocks of NESticle
// and ZSNES save states, and writing VRP files. No file system access here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "palette/colour.h"

namespace vorbelle {

enum class PaletteFileKind { Vrp, NesticleState, ZsnesState, Unknown };

// Which reader a palette file needs, from the upper-cased extension of its name.
PaletteFileKind PaletteFileKindOf(std::string_view fileName);

enum class PaletteParseError {
  None,
  UnknownKind,    // no reader for this kind of file
  BadMagic,       // a VRP file shorter than 4 bytes or not starting with "VRP"
  BadFormatByte,  // a VRP file whose format byte is not 0, 1 or 2
  Truncated,      // a save state that ends before the end of its palette block
};

// What a palette file gave. Only Entries[0..Count-1] carry colours from the file;
// the caller copies exactly those and leaves the rest of its palette alone.
// On any error Format is pfRGB, Count is 0 and every entry is black.
struct ParsedPalette {
  PaletteParseError Error;
  TPaletteFormat Format;
  int32_t Count;
  TPalette Entries;
};

// VRP header: 3 magic bytes and the format byte.
inline constexpr int32_t VrpHeaderSize = 4;
// Where the palette block of a NESticle save state starts and how many indexes it holds.
inline constexpr int32_t NesticlePaletteOffset = 0x5907;
inline constexpr int32_t NesticlePaletteCount = 32;
// Where the palette block of a ZSNES save state starts and how many colours it holds.
inline constexpr int32_t ZsnesPaletteOffset = 0xCC13;
inline constexpr int32_t ZsnesPaletteCount = 256;

// The most bytes a reader of that kind uses from the start of a file (0 for
// Unknown): parsing that many gives what parsing the whole file gives, so the
// rest of a longer file is never read.
size_t PaletteFileBytesUsed(PaletteFileKind kind);

// The palette in the bytes of a palette file of the given kind.
ParsedPalette ParsePaletteFile(std::span<const uint8_t> bytes, PaletteFileKind kind);

// The bytes of a VRP file holding palette entries 0..count-1 (count clamped to
// 0..256) in the given encoding; formats other than pfNES and pfBGR15 write pfRGB.
std::vector<uint8_t> WriteVrpFile(const TPalette& palette, TPaletteFormat format, int32_t count);

}  // namespace vorbelle
