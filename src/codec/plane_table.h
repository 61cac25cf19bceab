#pragma once
// PlaneTable: entry [p][v] holds, for pixel k = 0..7 in byte k, bit 7-k of v
// moved to bit p, so ORing the entries of a row's plane bytes gives its 8
// colour indexes at once.

#include <array>
#include <cstdint>

namespace vorbelle {

using TPlaneTable = std::array<std::array<std::array<uint8_t, 8>, 256>, 8>;

constexpr TPlaneTable BuildPlaneTable() {
  TPlaneTable t{};
  for (int p = 0; p < 8; ++p)
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < 8; ++k) t[p][v][k] = uint8_t(((v >> (7 - k)) & 1) << p);
  return t;
}

// Built once, at compile time; 16 384 bytes.
alignas(64) inline constexpr TPlaneTable PlaneTable = BuildPlaneTable();

}  // namespace vorbelle
