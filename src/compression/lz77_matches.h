#pragma once
// The longest back-reference an LZ77 stream may take at each position of
// some bytes: distance 2..4096 (never 1, since games decompress graphics into
// video memory 16 bits at a time), at most 18 bytes, none past the end.

#include <cstdint>
#include <span>
#include <vector>

namespace vorbelle {

inline constexpr int Lz77MinMatch = 3;
inline constexpr int Lz77MaxMatch = 18;
inline constexpr int Lz77MinDistance = 2;
inline constexpr int Lz77MaxDistance = 4096;

// For each position, the length of the longest match there (0 when it is
// shorter than 3) and one distance that gives it; every shorter length is a
// match at that distance too.
void LongestLz77Matches(std::span<const uint8_t> data, std::vector<uint8_t>& length,
                        std::vector<uint16_t>& distance);

}  // namespace vorbelle
