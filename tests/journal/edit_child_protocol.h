#pragma once
// What vorbelle-edit-child does and tells, shared with the test that kills it.

#include <cstdint>
#include <random>

namespace vorbelle::test {

struct EditChildReport {
  enum Kind : int32_t { Ready, Edited } What;
  uint32_t Edit;        // Edited: the edit's number, from 0
  int64_t AtNs;         // CLOCK_MONOTONIC when it was done
  int32_t PageOffset;   // Ready: where the page starts, and its geometry
  int32_t BytesPerRow;
  int32_t BytesPerTile;
};

// Edit i of a run: one pixel of one of the page's first 4 x 4 tiles, in one colour.
struct ChildEdit {
  int Col, Row, X, Y;
  uint8_t Colour;
};

inline ChildEdit ChildEditOf(uint32_t seed, uint32_t i) {
  std::mt19937 rng(seed * 1000003u + i);
  const int tile = int(rng() % 16);
  return {tile % 4, tile / 4, int(rng() % 8), int(rng() % 8), uint8_t(rng() % 4)};
}

}  // namespace vorbelle::test
