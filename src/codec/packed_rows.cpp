#include "codec/packed_rows.h"

#include <array>
#include <cstring>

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

// Each packed byte's pixels, one byte each in memory order, for depths 1 and
// 2: one table look-up writes a whole byte's pixels.
template <int Depth, typename Word>
constexpr std::array<Word, 256> UnpackTable() {
  std::array<Word, 256> t{};
  constexpr int kPixels = 8 / Depth;
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < kPixels; ++i)
      t[size_t(v)] = Word(t[size_t(v)] | Word((v >> (8 - Depth * (i + 1))) & ((1 << Depth) - 1)) << (8 * i));
  return t;
}
constexpr auto kUnpack1 = UnpackTable<1, uint64_t>();
constexpr auto kUnpack2 = UnpackTable<2, uint32_t>();

template <int Depth, typename Word>
void UnpackRow(const uint8_t* from, size_t first, size_t count, uint8_t* to, [[maybe_unused]] const Word* table) {
  constexpr size_t kPixels = 8 / Depth;
  constexpr unsigned kMask = (1u << Depth) - 1;
  const auto one = [&](size_t x) { return uint8_t(from[x / kPixels] >> (8 - Depth * (x % kPixels + 1)) & kMask); };
  size_t x = first;
  const size_t end = first + count;
  for (; x < end && x % kPixels != 0; ++x) *to++ = one(x);
  if constexpr (Depth == 4) {
    // Two nibbles a byte: a loop the compiler turns into vector shuffles.
    const uint8_t* b = from + x / 2;
    const size_t pairs = (end - x) / 2;
    for (size_t i = 0; i < pairs; ++i) {
      to[2 * i] = uint8_t(b[i] >> 4);
      to[2 * i + 1] = uint8_t(b[i] & 0x0F);
    }
    x += 2 * pairs;
    to += 2 * pairs;
  } else {
    for (; x + kPixels <= end; x += kPixels, to += kPixels) {
      const Word pixels = table[from[x / kPixels]];
      std::memcpy(to, &pixels, kPixels);  // little-endian: pixel i in byte i
    }
  }
  for (; x < end; ++x) *to++ = one(x);
}

}  // namespace

void PackTileRows(const uint8_t* tiles, TTileFormat f, int32_t columns, int64_t firstRow, int64_t count,
                  uint8_t* out, size_t outStride) {
  if (columns <= 0 || count <= 0) return;
  pixel_row::WithFormat(f, [&]<TTileFormat F>() { PackRows<F>(tiles, columns, firstRow, count, out, outStride); });
}

// Eight, four or two pixels at a time through one multiplication that moves
// each byte's low bits to their place in the top byte.
uint8_t PackIndexRow(const uint8_t* from, size_t width, int depth, uint8_t* to) {
  uint64_t seen = 0;
  size_t x = 0;
  switch (depth) {
    case 1:
      for (; x + 8 <= width; x += 8) {
        uint64_t v;
        std::memcpy(&v, from + x, 8);
        seen |= v;
        *to++ = uint8_t((v * 0x8040201008040201ull) >> 56);
      }
      break;
    case 2:
      for (; x + 4 <= width; x += 4) {
        uint32_t v;
        std::memcpy(&v, from + x, 4);
        seen |= v;
        *to++ = uint8_t((uint64_t(v) * 0x40100401ull) >> 24);
      }
      break;
    case 4:
      for (; x + 2 <= width; x += 2) {
        seen |= uint64_t(from[x]) | uint64_t(from[x + 1]);
        *to++ = uint8_t(from[x] << 4 | from[x + 1]);
      }
      break;
    default:
      for (; x < width; ++x) seen |= from[x];
      std::memcpy(to, from, width);
      return uint8_t(seen);
  }
  if (x < width) {  // a last byte only partly filled
    uint8_t last = 0;
    for (int shift = 8 - depth; x < width; ++x, shift -= depth) {
      seen |= from[x];
      last = uint8_t(last | from[x] << shift);
    }
    *to = last;
  }
  uint8_t all = 0;
  for (int i = 0; i < 8; ++i) all = uint8_t(all | seen >> (8 * i));
  return all;
}

void UnpackIndexRow(const uint8_t* from, size_t first, size_t count, int depth, uint8_t* to) {
  switch (depth) {
    case 1: UnpackRow<1>(from, first, count, to, kUnpack1.data()); break;
    case 2: UnpackRow<2>(from, first, count, to, kUnpack2.data()); break;
    case 4: UnpackRow<4, uint8_t>(from, first, count, to, nullptr); break;
    default: std::memcpy(to, from + first, count);
  }
}

}  // namespace vorbelle
