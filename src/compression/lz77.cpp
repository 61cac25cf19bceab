// LZ77 (type 0x10): flag bytes, each for up to eight items, bit 7 first: a
// literal byte, or a back-reference of two bytes (length 3..18, distance
// 1..4096, copied byte by byte so that it may overlap what it writes).

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "compression/lz77_matches.h"
#include "compression/stream_codecs.h"

namespace vorbelle {
namespace {

constexpr int kMinMatch = Lz77MinMatch;
constexpr int kMaxMatch = Lz77MaxMatch;

}  // namespace

template <bool kWrite>
StreamError DecodeLz77(std::span<const uint8_t> stream, int64_t size, uint8_t* out,
                       int64_t& consumed) {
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

template StreamError DecodeLz77<true>(std::span<const uint8_t>, int64_t, uint8_t*, int64_t&);
template StreamError DecodeLz77<false>(std::span<const uint8_t>, int64_t, uint8_t*, int64_t&);

// The parse with the fewest bytes: a shortest path from the end back to the
// start, where the state is the position and how many items the current flag
// byte already holds (a ninth item costs a new flag byte). A literal costs 1
// byte, a reference 2, whatever its distance, so the longest match at each
// position gives every choice there is.
void EncodeLz77(std::span<const uint8_t> data, std::vector<uint8_t>& stream) {
  const int64_t n = int64_t(data.size());
  std::vector<uint8_t> matchLength;
  std::vector<uint16_t> matchDistance;
  LongestLz77Matches(data, matchLength, matchDistance);

  // cost[i mod 32][k]: bytes from position i on, with k items in the flag byte.
  constexpr int64_t kRing = 32;
  static_assert(kRing > kMaxMatch);
  std::array<std::array<uint32_t, 8>, kRing> cost{};
  // choice[i * 8 + k]: 0 for a literal, else the length of the reference.
  std::vector<uint8_t> choice(size_t(n) * 8);
  for (int64_t i = n - 1; i >= 0; --i) {
    // The best reference from i for each state after it, and its length.
    std::array<uint32_t, 8> match;
    match.fill(UINT32_MAX);
    std::array<uint8_t, 8> matchLen{};
    for (int len = kMinMatch; len <= matchLength[size_t(i)]; ++len) {
      const auto& after = cost[size_t((i + len) & (kRing - 1))];
      for (size_t next = 0; next < 8; ++next) {
        const bool shorter = after[next] < match[next];
        match[next] = shorter ? after[next] : match[next];
        matchLen[next] = shorter ? uint8_t(len) : matchLen[next];
      }
    }
    const auto& literal = cost[size_t((i + 1) & (kRing - 1))];
    auto& here = cost[size_t(i & (kRing - 1))];
    for (size_t k = 0; k < 8; ++k) {
      const uint32_t flag = k == 0 ? 1 : 0;
      const size_t next = (k + 1) & 7;
      const bool reference = matchLen[next] != 0 && 2 + match[next] < 1 + literal[next];
      here[k] = flag + (reference ? 2 + match[next] : 1 + literal[next]);
      choice[size_t(i) * 8 + k] = reference ? matchLen[next] : 0;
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
