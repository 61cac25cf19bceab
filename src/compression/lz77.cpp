// LZ77 (type 0x10): flag bytes, each for up to eight items, bit 7 first: a
// literal byte, or a back-reference of two bytes (length 3..18, distance
// 1..4096, copied byte by byte so that it may overlap what it writes).

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "compression/stream_codecs.h"

namespace vorbelle {
namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kMaxDistance = 4096;
// Graphics are decompressed into video memory 16 bits at a time, where a
// byte just written cannot be read back yet.
constexpr int kMinDistance = 2;

template <bool kWrite>
StreamError Decode(std::span<const uint8_t> stream, int64_t size, uint8_t* out, int64_t& consumed) {
  const uint8_t* const in = stream.data();
  const size_t end = stream.size();
  size_t at = size_t(StreamHeaderSize);
  int64_t made = 0;
  while (made < size) {
    if (at >= end) return StreamError::Truncated;
    const uint8_t flags = in[at++];
    for (int bit = 7; bit >= 0 && made < size; --bit) {
      if ((flags >> bit & 1) == 0) {
        if (at >= end) return StreamError::Truncated;
        if constexpr (kWrite) out[made] = in[at];
        ++at;
        ++made;
        continue;
      }
      if (end - at < 2) return StreamError::Truncated;
      const int64_t length = (in[at] >> 4) + kMinMatch;
      const int64_t distance = ((in[at] & 0x0F) << 8 | in[at + 1]) + 1;
      at += 2;
      if (distance > made) return StreamError::BeforeStart;
      // The size ends the stream, even inside a reference.
      const int64_t copied = std::min(length, size - made);
      if constexpr (kWrite)
        for (int64_t i = 0; i < copied; ++i) out[made + i] = out[made + i - distance];
      made += copied;
    }
  }
  consumed = int64_t(at);
  return StreamError::None;
}

// The longest match at each position that a reference may take (distance
// 2..4096, at most 18 bytes, none past the end), and one distance that gives
// it: every shorter length is then a match at that distance too. Hash chains
// over the next three bytes find every earlier position inside the window
// that could start one.
void LongestMatches(std::span<const uint8_t> data, std::vector<uint8_t>& length,
                    std::vector<uint16_t>& distance) {
  const int64_t n = int64_t(data.size());
  length.assign(size_t(n), 0);
  distance.assign(size_t(n), 0);
  constexpr int kHashBits = 16;
  std::vector<int32_t> head(size_t(1) << kHashBits, -1);
  std::array<int32_t, kMaxDistance + 1> previous{};  // by position modulo the window, plus one
  constexpr int64_t kWindow = kMaxDistance + 1;
  const uint8_t* const d = data.data();
  for (int64_t i = 0; i + kMinMatch <= n; ++i) {
    const uint32_t hash =
        (uint32_t(d[i]) << 8 ^ uint32_t(d[i + 1]) << 4 ^ uint32_t(d[i + 2]) * 0x9E37u) &
        ((1u << kHashBits) - 1);
    const int64_t most = std::min<int64_t>(kMaxMatch, n - i);
    int64_t best = 0;
    for (int64_t j = head[hash]; j >= 0 && i - j <= kMaxDistance;
         j = previous[size_t(j % kWindow)]) {
      if (i - j < kMinDistance) continue;
      int64_t k = 0;
      while (k < most && d[j + k] == d[i + k]) ++k;
      if (k > best) {
        best = k;
        distance[size_t(i)] = uint16_t(i - j);
        if (k == most) break;
      }
    }
    if (best >= kMinMatch) length[size_t(i)] = uint8_t(best);
    previous[size_t(i % kWindow)] = head[hash];
    head[hash] = int32_t(i);
  }
}

}  // namespace

StreamError DecodeLz77(std::span<const uint8_t> stream, int64_t size, uint8_t* out,
                       int64_t& consumed) {
  return out ? Decode<true>(stream, size, out, consumed) : Decode<false>(stream, size, out, consumed);
}

// The parse with the fewest bytes: a shortest path from the end back to the
// start, where the state is the position and how many items the current flag
// byte already holds (a ninth item costs a new flag byte). A literal costs 1
// byte, a reference 2, whatever its distance, so the longest match at each
// position gives every choice there is.
void EncodeLz77(std::span<const uint8_t> data, std::vector<uint8_t>& stream) {
  const int64_t n = int64_t(data.size());
  std::vector<uint8_t> matchLength;
  std::vector<uint16_t> matchDistance;
  LongestMatches(data, matchLength, matchDistance);

  // cost[(i mod 19)][k]: bytes from position i on, with k items in the flag byte.
  constexpr int kRing = kMaxMatch + 1;
  std::array<std::array<uint32_t, 8>, kRing> cost{};
  // choice[i * 8 + k]: 0 for a literal, else the length of the reference.
  std::vector<uint8_t> choice(size_t(n) * 8);
  for (int64_t i = n - 1; i >= 0; --i) {
    for (int k = 0; k < 8; ++k) {
      const uint32_t flag = k == 0 ? 1 : 0;
      const int next = (k + 1) & 7;
      uint32_t best = 1 + flag + cost[size_t((i + 1) % kRing)][size_t(next)];
      uint8_t chosen = 0;
      for (int len = kMinMatch; len <= matchLength[size_t(i)]; ++len) {
        const uint32_t c = 2 + flag + cost[size_t((i + len) % kRing)][size_t(next)];
        if (c < best) {
          best = c;
          chosen = uint8_t(len);
        }
      }
      choice[size_t(i) * 8 + size_t(k)] = chosen;
      cost[size_t(i % kRing)][size_t(k)] = best;
    }
  }

  size_t flagAt = 0;
  int k = 0;
  for (int64_t i = 0; i < n;) {
    if (k == 0) {
      flagAt = stream.size();
      stream.push_back(0);
    }
    const uint8_t len = choice[size_t(i) * 8 + size_t(k)];
    if (len == 0) {
      stream.push_back(data[size_t(i)]);
      ++i;
    } else {
      const int d = matchDistance[size_t(i)] - 1;
      stream[flagAt] = uint8_t(stream[flagAt] | 0x80 >> k);
      stream.push_back(uint8_t((len - kMinMatch) << 4 | d >> 8));
      stream.push_back(uint8_t(d));
      i += len;
    }
    k = (k + 1) & 7;
  }
}

}  // namespace vorbelle
