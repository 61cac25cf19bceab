#include "codec/packed_rows.h"

#include <array>

#include "codec/pixel_row.h"

namespace vorbelle {
namespace {

// Bit i of v moved to bit 2i: two planes interleave into 2-bit pixels.
constexpr std::array<uint16_t, 256> kSpread2 = [] {
  std::array<uint16_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) t[size_t(v)] = uint16_t(t[size_t(v)] | ((v >> i) & 1) << (2 * i));
  return t;
}();

// Bit i of v moved to bit 4i: up to four planes interleave into 4-bit pixels.
constexpr std::array<uint32_t, 256> kSpread4 = [] {
  std::array<uint32_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) t[size_t(v)] |= uint32_t((v >> i) & 1) << (4 * i);
  return t;
}();

// The four 2-bit fields of a byte in the other order: a byte whose first
// pixel is in its lowest bits becomes one whose first pixel is in its highest.
constexpr std::array<uint8_t, 256> kReversePairs = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int j = 0; j < 4; ++j) t[size_t(v)] = uint8_t(t[size_t(v)] | ((v >> (2 * j)) & 3) << (6 - 2 * j));
  return t;
}();

constexpr int BitsOf(TTileFormat f) {
  switch (f) {
    case tf1bpp: return 1;
    case tfNES:
    case tfGameBoy:
    case tfVirtualBoy:
    case tfNGPC: return 2;
    case tfSNES3bpp: return 3;
    default: return 4;
  }
}

inline void StoreBig16(uint8_t* o, uint32_t v) {
  o[0] = uint8_t(v >> 8);
  o[1] = uint8_t(v);
}

inline void StoreBig32(uint8_t* o, uint32_t v) { pixel_row::Store32(o, __builtin_bswap32(v)); }

inline uint32_t Planes2(uint8_t p0, uint8_t p1) { return kSpread2[p0] | uint32_t(kSpread2[p1]) << 1; }

inline uint32_t Planes4(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
  return kSpread4[p0] | kSpread4[p1] << 1 | kSpread4[p2] << 2 | kSpread4[p3] << 3;
}

// Row y of the tile at t: its 8 pixels packed, PackedDepth(BitsOf(F)) bytes.
template <TTileFormat F>
inline void PackTileRow(const uint8_t* t, int y, uint8_t* o) {
  if constexpr (F == tf1bpp) {
    o[0] = t[y];
  } else if constexpr (F == tfNES) {
    StoreBig16(o, Planes2(t[y], t[8 + y]));
  } else if constexpr (F == tfGameBoy) {
    StoreBig16(o, Planes2(t[2 * y], t[2 * y + 1]));
  } else if constexpr (F == tfVirtualBoy) {
    o[0] = kReversePairs[t[2 * y]];
    o[1] = kReversePairs[t[2 * y + 1]];
  } else if constexpr (F == tfNGPC) {
    // The little-endian word holds pixel 0 in its top pair: its bytes swapped.
    o[0] = t[2 * y + 1];
    o[1] = t[2 * y];
  } else if constexpr (F == tfSNES3bpp) {
    StoreBig32(o, Planes4(t[2 * y], t[2 * y + 1], t[16 + y], 0));
  } else if constexpr (F == tfSNES) {
    StoreBig32(o, Planes4(t[2 * y], t[2 * y + 1], t[16 + 2 * y], t[17 + 2 * y]));
  } else if constexpr (F == tfSMS) {
    const uint8_t* r = t + 4 * y;
    StoreBig32(o, Planes4(r[0], r[1], r[2], r[3]));
  } else if constexpr (F == tfGenesis) {
    // Pixel 2k is the high nibble of byte k already.
    std::memcpy(o, t + 4 * y, 4);
  } else {
    static_assert(F == tfGBA);
    // Pixel 2k is the low nibble of byte k: the nibbles change places.
    const uint32_t v = pixel_row::Load32(t + 4 * y);
    pixel_row::Store32(o, (v & 0x0F0F0F0Fu) << 4 | (v >> 4 & 0x0F0F0F0Fu));
  }
}

template <TTileFormat F>
void PackRows(const uint8_t* tiles, int32_t columns, int64_t firstRow, int64_t count, uint8_t* out,
              size_t outStride) {
  constexpr size_t kBytesPerTile = 8 * BitsOf(F);
  constexpr size_t kBytesPerTileRow = PackedDepth(BitsOf(F));  // 8 pixels
  const size_t tileRowBytes = size_t(columns) * kBytesPerTile;
  for (int64_t i = 0; i < count; ++i, out += outStride) {
    const int64_t row = firstRow + i;
    const uint8_t* t = tiles + size_t(row >> 3) * tileRowBytes;
    const int y = int(row & 7);
    uint8_t* o = out;
    for (int32_t c = 0; c < columns; ++c, t += kBytesPerTile, o += kBytesPerTileRow) PackTileRow<F>(t, y, o);
  }
}

}  // namespace

void PackTileRows(const uint8_t* tiles, TTileFormat f, int32_t columns, int64_t firstRow, int64_t count,
                  uint8_t* out, size_t outStride) {
  if (columns <= 0 || count <= 0) return;
  pixel_row::WithFormat(f, [&]<TTileFormat F>() { PackRows<F>(tiles, columns, firstRow, count, out, outStride); });
}

}  // namespace vorbelle
