// Feeds arbitrary bytes to every palette file reader; whatever one accepts must
// survive being written as a VRP file and read back unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "palette/palette_file.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void RoundTrip(std::span<const uint8_t> bytes, PaletteFileKind kind) {
  const ParsedPalette p = ParsePaletteFile(bytes, kind);
  if (p.Error != PaletteParseError::None) {
    Check(p.Count == 0);
    return;
  }
  Check(kind != PaletteFileKind::Unknown);
  Check(p.Format == pfRGB || p.Format == pfNES || p.Format == pfBGR15);
  Check(p.Count >= 0 && p.Count <= 256);
  const auto entrySize = static_cast<size_t>(PaletteEntrySize(p.Format));
  if (kind == PaletteFileKind::Vrp) {
    Check(p.Format == bytes[3]);
    Check(static_cast<size_t>(p.Count) == std::min<size_t>((bytes.size() - 4) / entrySize, 256));
  }
  if (kind == PaletteFileKind::NesticleState) Check(p.Format == pfNES && p.Count == 32);
  if (kind == PaletteFileKind::ZsnesState) Check(p.Format == pfBGR15 && p.Count == 256);

  // Every colour a reader gives is one its encoding can store, so nothing snaps.
  const std::vector<uint8_t> file = WriteVrpFile(p.Entries, p.Format, p.Count);
  Check(file.size() == 4 + static_cast<size_t>(p.Count) * entrySize);
  const ParsedPalette again = ParsePaletteFile(file, PaletteFileKind::Vrp);
  Check(again.Error == PaletteParseError::None);
  Check(again.Format == p.Format);
  Check(again.Count == p.Count);
  Check(std::equal(p.Entries.begin(), p.Entries.begin() + p.Count, again.Entries.begin()));
  Check(WriteVrpFile(again.Entries, again.Format, again.Count) == file);
}

// The input placed where a save state's palette block starts, so that short
// inputs reach the block decoders too.
std::vector<uint8_t> AtOffset(std::span<const uint8_t> data, size_t offset) {
  std::vector<uint8_t> state(offset + data.size());
  std::copy(data.begin(), data.end(), state.begin() + static_cast<std::ptrdiff_t>(offset));
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (const auto kind : {PaletteFileKind::Vrp, PaletteFileKind::NesticleState, PaletteFileKind::ZsnesState,
                          PaletteFileKind::Unknown}) {
    RoundTrip(bytes, kind);
  }
  RoundTrip(AtOffset(bytes, NesticlePaletteOffset), PaletteFileKind::NesticleState);
  RoundTrip(AtOffset(bytes, ZsnesPaletteOffset), PaletteFileKind::ZsnesState);
  (void)PaletteFileKindOf(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
