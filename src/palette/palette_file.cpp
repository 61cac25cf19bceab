#include "palette/palette_file.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace vorbelle {

namespace {

constexpr uint8_t kVrpMagic[3] = {'V', 'R', 'P'};

Bgr ToBgr(Rgb c) { return {c.Blue, c.Green, c.Red}; }

ParsedPalette Failure(PaletteParseError error) { return {error, pfRGB, 0, {}}; }

// Decodes `count` entries of `format` from `entries`, which holds at least that many.
ParsedPalette DecodeEntries(std::span<const uint8_t> entries, TPaletteFormat format, int32_t count) {
  ParsedPalette result{PaletteParseError::None, format, count, {}};
  const auto size = static_cast<size_t>(PaletteEntrySize(format));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = entries.data() + static_cast<size_t>(i) * size;
    switch (format) {
      case pfNES: result.Entries[i] = ToBgr(NESColour(e[0])); break;
      case pfBGR15: result.Entries[i] = ToBgr(DecodeBGR15(e[0], e[1])); break;
      default: result.Entries[i] = {e[2], e[1], e[0]}; break;  // stored red, green, blue
    }
  }
  return result;
}

ParsedPalette ParseVrp(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<size_t>(VrpHeaderSize) || !std::equal(kVrpMagic, kVrpMagic + 3, bytes.begin()))
    return Failure(PaletteParseError::BadMagic);
  // A file with an unknown format byte is rejected whole rather than read in some guessed encoding.
  const uint8_t formatByte = bytes[3];
  if (formatByte > pfBGR15) return Failure(PaletteParseError::BadFormatByte);
  const auto format = static_cast<TPaletteFormat>(formatByte);
  const auto entries = bytes.subspan(VrpHeaderSize);
  // The count is not stored: whole entries only, and no more than the palette holds.
  const size_t whole = entries.size() / static_cast<size_t>(PaletteEntrySize(format));
  const auto count = static_cast<int32_t>(std::min<size_t>(whole, 256));
  return DecodeEntries(entries, format, count);
}

// A save state's palette block: taken whole or not at all.
ParsedPalette ParseSaveState(std::span<const uint8_t> bytes, size_t offset, TPaletteFormat format,
                             int32_t count) {
  const size_t blockSize = static_cast<size_t>(count) * static_cast<size_t>(PaletteEntrySize(format));
  if (bytes.size() < offset || bytes.size() - offset < blockSize)
    return Failure(PaletteParseError::Truncated);
  return DecodeEntries(bytes.subspan(offset, blockSize), format, count);
}

}  // namespace

PaletteFileKind PaletteFileKindOf(std::string_view fileName) {
  // Only the name part counts: a dot in a folder name is not an extension.
  const size_t slash = fileName.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return PaletteFileKind::Unknown;
  std::string ext(name.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == ".VRP") return PaletteFileKind::Vrp;
  if (ext.starts_with(".ST")) return PaletteFileKind::NesticleState;
  if (ext.starts_with(".ZS")) return PaletteFileKind::ZsnesState;
  return PaletteFileKind::Unknown;
}

size_t PaletteFileBytesUsed(PaletteFileKind kind) {
  switch (kind) {
    case PaletteFileKind::Vrp: return size_t(VrpHeaderSize) + 256 * 3;  // the widest entries, all 256
    case PaletteFileKind::NesticleState: return size_t(NesticlePaletteOffset) + NesticlePaletteCount;
    case PaletteFileKind::ZsnesState: return size_t(ZsnesPaletteOffset) + size_t(ZsnesPaletteCount) * 2;
    case PaletteFileKind::Unknown: break;
  }
  return 0;
}

ParsedPalette ParsePaletteFile(std::span<const uint8_t> bytes, PaletteFileKind kind) {
  switch (kind) {
    case PaletteFileKind::Vrp: return ParseVrp(bytes);
    case PaletteFileKind::NesticleState:
      return ParseSaveState(bytes, NesticlePaletteOffset, pfNES, NesticlePaletteCount);
    case PaletteFileKind::ZsnesState:
      return ParseSaveState(bytes, ZsnesPaletteOffset, pfBGR15, ZsnesPaletteCount);
    case PaletteFileKind::Unknown: break;
  }
  return Failure(PaletteParseError::UnknownKind);
}

std::vector<uint8_t> WriteVrpFile(const TPalette& palette, TPaletteFormat format, int32_t count) {
  // Only the three known encodings are ever written, so every file written reads back.
  if (format != pfNES && format != pfBGR15) format = pfRGB;
  count = std::clamp<int32_t>(count, 0, 256);
  std::vector<uint8_t> out(kVrpMagic, kVrpMagic + 3);
  out.push_back(format);
  out.reserve(VrpHeaderSize + static_cast<size_t>(count) * static_cast<size_t>(PaletteEntrySize(format)));
  for (int32_t i = 0; i < count; ++i) {
    const Bgr& c = palette[i];
    switch (format) {
      case pfNES: out.push_back(NearestNESColour(c.Red, c.Green, c.Blue)); break;
      case pfBGR15: {
        const auto bytes = EncodeBGR15(c.Red, c.Green, c.Blue);
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
      }
      default: out.insert(out.end(), {c.Red, c.Green, c.Blue}); break;
    }
  }
  return out;
}

}  // namespace vorbelle
