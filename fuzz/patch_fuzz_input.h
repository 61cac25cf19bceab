#pragma once
// The input both patch fuzz targets take: one byte L, then the patch, then
// the last L bytes are the original. Each part is copied to memory of its
// exact size, so that a read past either end is caught.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PatchFuzzInput {
  std::vector<uint8_t> Patch;
  std::vector<uint8_t> Original;
};

inline PatchFuzzInput SplitPatchFuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const size_t originalSize = std::min<size_t>(data[0], size - 1);
  return {std::vector<uint8_t>(data + 1, data + size - originalSize),
          std::vector<uint8_t>(data + size - originalSize, data + size)};
}
