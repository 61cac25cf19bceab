#pragma once
// One tile row of 8 pixels as a 64-bit word (pixel k in byte k, little-endian
// memory order) and the per-format conversions between rows and tile bytes.
// Shared by the decoder and the encoder; everything here inlines.

#include <bit>  // std::endian
#include <cstdint>
#include <cstring>

#include "codec/plane_table.h"
#include "codec/tile_format.h"

namespace vorbelle::pixel_row {

static_assert(std::endian::native == std::endian::little, "pixel rows assume little-endian");

inline uint64_t Load64(const void* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline void Store64(void* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline uint32_t Load32(const void* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline void Store32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint16_t Load16(const void* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline void Store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint64_t Plane(int p, uint8_t v) { return Load64(PlaneTable[p][v].data()); }

// 16 bits of 2-bit fields, lowest pair first -> one field per byte.
inline uint64_t SpreadPairs(uint16_t w) {
  uint64_t x = w;
  x = (x | (x << 24)) & 0x000000FF000000FFull;
  x = (x | (x << 12)) & 0x000F000F000F000Full;
  x = (x | (x << 6)) & 0x0303030303030303ull;
  return x;
}
// Inverse of SpreadPairs, keeping each byte's low 2 bits.
inline uint16_t GatherPairs(uint64_t x) {
  x &= 0x0303030303030303ull;
  x = (x | (x >> 6)) & 0x000F000F000F000Full;
  x = (x | (x >> 12)) & 0x000000FF000000FFull;
  x = (x | (x >> 24)) & 0xFFFFull;
  return uint16_t(x);
}
// 4 bytes -> one byte per 16-bit lane.
inline uint64_t SpreadBytes(uint32_t w) {
  uint64_t x = w;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  return x;
}
// Inverse of SpreadBytes.
inline uint32_t GatherBytes(uint64_t x) {
  x &= 0x00FF00FF00FF00FFull;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
  x = (x | (x >> 16)) & 0xFFFFFFFFull;
  return uint32_t(x);
}

inline constexpr uint64_t kLowNibbles = 0x000F000F000F000Full;

// Decodes row y of the tile at t.
template <TTileFormat F>
inline uint64_t DecodeRow(const uint8_t* t, int y) {
  if constexpr (F == tf1bpp) {
    return Plane(0, t[y]);
  } else if constexpr (F == tfNES) {
    return Plane(0, t[y]) | Plane(1, t[8 + y]);
  } else if constexpr (F == tfGameBoy) {
    return Plane(0, t[2 * y]) | Plane(1, t[2 * y + 1]);
  } else if constexpr (F == tfSNES3bpp) {
    return Plane(0, t[2 * y]) | Plane(1, t[2 * y + 1]) | Plane(2, t[16 + y]);
  } else if constexpr (F == tfSNES) {
    return Plane(0, t[2 * y]) | Plane(1, t[2 * y + 1]) | Plane(2, t[16 + 2 * y]) |
           Plane(3, t[17 + 2 * y]);
  } else if constexpr (F == tfSMS) {
    const uint8_t* r = t + 4 * y;
    return Plane(0, r[0]) | Plane(1, r[1]) | Plane(2, r[2]) | Plane(3, r[3]);
  } else if constexpr (F == tfVirtualBoy) {
    return SpreadPairs(Load16(t + 2 * y));
  } else if constexpr (F == tfNGPC) {
    // The little-endian word holds pixel 0 in its top pair.
    return __builtin_bswap64(SpreadPairs(Load16(t + 2 * y)));
  } else if constexpr (F == tfGenesis) {
    const uint64_t x = SpreadBytes(Load32(t + 4 * y));
    return ((x & kLowNibbles) << 8) | ((x >> 4) & kLowNibbles);
  } else {
    static_assert(F == tfGBA);
    const uint64_t x = SpreadBytes(Load32(t + 4 * y));
    return (x & kLowNibbles) | (((x >> 4) & kLowNibbles) << 8);
  }
}

inline uint8_t GatherPlane64(uint64_t row, int p) {
  return uint8_t((((row >> p) & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}

// Encodes row y of 8 pixels into the tile at t.
template <TTileFormat F>
inline void EncodeRow(uint8_t* t, int y, uint64_t row) {
  if constexpr (F == tf1bpp) {
    t[y] = GatherPlane64(row, 0);
  } else if constexpr (F == tfNES) {
    t[y] = GatherPlane64(row, 0);
    t[8 + y] = GatherPlane64(row, 1);
  } else if constexpr (F == tfGameBoy) {
    t[2 * y] = GatherPlane64(row, 0);
    t[2 * y + 1] = GatherPlane64(row, 1);
  } else if constexpr (F == tfSNES3bpp) {
    t[2 * y] = GatherPlane64(row, 0);
    t[2 * y + 1] = GatherPlane64(row, 1);
    t[16 + y] = GatherPlane64(row, 2);
  } else if constexpr (F == tfSNES) {
    t[2 * y] = GatherPlane64(row, 0);
    t[2 * y + 1] = GatherPlane64(row, 1);
    t[16 + 2 * y] = GatherPlane64(row, 2);
    t[17 + 2 * y] = GatherPlane64(row, 3);
  } else if constexpr (F == tfSMS) {
    for (int p = 0; p < 4; ++p) t[4 * y + p] = GatherPlane64(row, p);
  } else if constexpr (F == tfVirtualBoy) {
    Store16(t + 2 * y, GatherPairs(row));
  } else if constexpr (F == tfNGPC) {
    Store16(t + 2 * y, GatherPairs(__builtin_bswap64(row)));
  } else if constexpr (F == tfGenesis) {
    Store32(t + 4 * y, GatherBytes(((row & kLowNibbles) << 4) | ((row >> 8) & kLowNibbles)));
  } else {
    static_assert(F == tfGBA);
    Store32(t + 4 * y, GatherBytes((row & kLowNibbles) | ((row >> 4) & (kLowNibbles << 4))));
  }
}

// Calls fn.template operator()<F>() with the format as a compile-time constant.
template <typename Fn>
inline void WithFormat(TTileFormat f, Fn&& fn) {
  switch (f) {
    case tf1bpp: fn.template operator()<tf1bpp>(); break;
    case tfNES: fn.template operator()<tfNES>(); break;
    case tfGameBoy: fn.template operator()<tfGameBoy>(); break;
    case tfVirtualBoy: fn.template operator()<tfVirtualBoy>(); break;
    case tfNGPC: fn.template operator()<tfNGPC>(); break;
    case tfSNES3bpp: fn.template operator()<tfSNES3bpp>(); break;
    case tfSNES: fn.template operator()<tfSNES>(); break;
    case tfSMS: fn.template operator()<tfSMS>(); break;
    case tfGenesis: fn.template operator()<tfGenesis>(); break;
    case tfGBA: fn.template operator()<tfGBA>(); break;
  }
}

}  // namespace vorbelle::pixel_row
