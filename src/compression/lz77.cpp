// LZ77 (type 0x10): flag bytes, each for up to eight items, bit 7 first: a
// literal byte, or a back-reference of two bytes (length 3..18, distance
// 1..4096, copied byte by byte so that it may overlap what it writes).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

namespace {

// How many bytes from a and b are the same, up to `most`: eight at a time
// while it can, since `most` bytes are readable after both.
int64_t CommonLength(const uint8_t* a, const uint8_t* b, int64_t most) {
  int64_t k = 0;
  for (; k + 8 <= most; k += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    if (x != y) return k + std::countr_zero(x ^ y) / 8;
  }
  while (k < most && a[k] == b[k]) ++k;
  return k;
}

// Earlier positions whose next K bytes hash alike, newest first, inside the
// window: a head per hash and a link per position modulo a power of two,
// both sized for the data so that small blocks make small tables.
template <int K>
class Chains {
 public:
  explicit Chains(int64_t n)
      : bits_(std::clamp(int(std::bit_width(uint64_t(std::max<int64_t>(n, 1)))), 10, 16)),
        head_(size_t(1) << bits_, -1),
        // Above the window (or the data): a link is never overwritten while
        // its position is in reach.
        linkMask_(int64_t(std::bit_ceil(uint64_t(std::clamp<int64_t>(n, 1, kMaxDistance + 1)))) - 1),
        link_(size_t(linkMask_) + 1) {}

  uint32_t Hash(const uint8_t* p) const {
    uint64_t v = 0;
    for (int k = 0; k < K && k < 8; ++k) v |= uint64_t(p[k]) << (8 * k);
    uint64_t h = v * 0x9E3779B97F4A7C15ull;
    if constexpr (K > 8) {
      uint64_t w = 0;
      for (int k = 8; k < K; ++k) w |= uint64_t(p[k]) << (8 * (k - 8));
      h ^= w * 0xC2B2AE3D27D4EB4Full;
    }
    return uint32_t(h >> (64 - bits_));
  }
  int64_t First(uint32_t hash) const { return head_[hash]; }
  int64_t Next(int64_t j) const { return link_[size_t(j & linkMask_)]; }
  void Add(int64_t i, uint32_t hash) {
    link_[size_t(i & linkMask_)] = head_[hash];
    head_[hash] = int32_t(i);
  }

 private:
  int bits_;
  std::vector<int32_t> head_;
  int64_t linkMask_;
  std::vector<int32_t> link_;
};

// The longest match at each position that a reference may take (distance
// 2..4096, at most 18 bytes, none past the end), and one distance that gives
// it: every shorter length is then a match at that distance too. A match of
// K bytes or more starts with the same K bytes, so it is on the chain of K
// bytes: the chains of 12, 6 and 3 bytes are walked in that order, each only
// while no longer match was found, and a walk ends at the most the chain
// above it leaves possible. That finds the longest match of all without
// walking long chains of short matches.
void LongestMatches(std::span<const uint8_t> data, std::vector<uint8_t>& length,
                    std::vector<uint16_t>& distance) {
  const int64_t n = int64_t(data.size());
  length.assign(size_t(n), 0);
  distance.assign(size_t(n), 0);
  Chains<3> c3(n);
  Chains<6> c6(n);
  Chains<12> c12(n);
  const uint8_t* const d = data.data();
  for (int64_t i = 0; i + kMinMatch <= n; ++i) {
    const int64_t most = std::min<int64_t>(kMaxMatch, n - i);
    int64_t best = 0;
    // Walks one chain from hash h, for matches up to `stop` bytes.
    auto walk = [&](const auto& chains, uint32_t h, int64_t stop) {
      for (int64_t j = chains.First(h); j >= 0 && i - j <= kMaxDistance; j = chains.Next(j)) {
        if (i - j < kMinDistance) continue;
        const int64_t k = CommonLength(d + j, d + i, most);
        if (k > best) {
          best = k;
          distance[size_t(i)] = uint16_t(i - j);
          if (k >= stop) return;
        }
      }
    };
    const uint32_t h3 = c3.Hash(d + i);
    const uint32_t h6 = most >= 6 ? c6.Hash(d + i) : 0;
    const uint32_t h12 = most >= 12 ? c12.Hash(d + i) : 0;
    if (most >= 12) walk(c12, h12, most);
    if (most >= 6 && best < 12) walk(c6, h6, std::min<int64_t>(most, 11));
    if (best < 6) walk(c3, h3, std::min<int64_t>(most, 5));
    if (best >= kMinMatch) length[size_t(i)] = uint8_t(best);
    c3.Add(i, h3);
    if (most >= 6) c6.Add(i, h6);
    if (most >= 12) c12.Add(i, h12);
  }
}

}  // namespace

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
      for (size_t next = 0; next < 8; ++next)
        if (after[next] < match[next]) {
          match[next] = after[next];
          matchLen[next] = uint8_t(len);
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
