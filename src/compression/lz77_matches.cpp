#include "compression/lz77_matches.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>

namespace vorbelle {
namespace {

constexpr int64_t kMinMatch = Lz77MinMatch;
constexpr int64_t kMaxMatch = Lz77MaxMatch;
constexpr int64_t kMinDistance = Lz77MinDistance;
constexpr int64_t kMaxDistance = Lz77MaxDistance;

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

// The positions whose next K bytes hash alike, on chains newest first, and
// how many of the last 4096 positions have each hash. Tables are sized for
// the data, so that small blocks make small ones.
class Keys {
 public:
  Keys(std::span<const uint8_t> data, int k)
      : k_(k),
        n_(int64_t(data.size())),
        bits_(std::clamp(int(std::bit_width(uint64_t(std::max<int64_t>(n_, 1)))), 10, 16)),
        hash_(size_t(std::max<int64_t>(n_ - k + 1, 0))),
        head_(size_t(1) << bits_, -1),
        count_(size_t(1) << bits_, 0),
        // Above the window (or the data): a link is never overwritten while
        // its position is in reach.
        linkMask_(int64_t(std::bit_ceil(uint64_t(std::clamp<int64_t>(n_, 1, kMaxDistance + 1)))) -
                  1),
        link_(size_t(linkMask_) + 1) {
    for (size_t p = 0; p < hash_.size(); ++p) {
      uint64_t h = 0;
      for (int b = 0; b < k; ++b) h = (h ^ data[p + size_t(b)]) * 0x100000001B3ull;
      hash_[p] = uint16_t((h * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
  }

  int K() const { return k_; }
  // Only for positions with K bytes after them.
  uint16_t HashAt(int64_t p) const { return hash_[size_t(p)]; }
  int32_t Count(uint16_t h) const { return count_[h]; }
  int64_t First(uint16_t h) const { return head_[h]; }
  int64_t Next(int64_t p) const { return link_[size_t(p & linkMask_)]; }

  // Puts position i on its chain and leaves out of the counts the position
  // that falls out of the window.
  void Add(int64_t i) {
    if (i + k_ <= n_) {
      const uint16_t h = hash_[size_t(i)];
      link_[size_t(i & linkMask_)] = head_[h];
      head_[h] = int32_t(i);
      ++count_[h];
    }
    const int64_t old = i - kMaxDistance;
    if (old >= 0 && old + k_ <= n_) --count_[hash_[size_t(old)]];
  }

 private:
  int k_;
  int64_t n_;
  int bits_;
  std::vector<uint16_t> hash_;
  std::vector<int32_t> head_;
  std::vector<int32_t> count_;
  int64_t linkMask_;
  std::vector<int32_t> link_;
};

// A match longer than the best found shares every group of 3, 6 or 12
// bytes that lies inside the best one and the byte after it, so it is on
// the chain of each such group: the chain of the group that the fewest
// positions of the window share is walked, and when a longer match turns
// up, the walk moves to a rarer group's chain if that one is shorter than
// what is left. A walk to the end finds the longest match of all, without
// walking the long chains of common bytes (zeros around sparse pixels, few
// colours). A group t bytes on is on a chain only for positions more than
// t back, so the distances up to t are tried one by one.
}  // namespace

void LongestLz77Matches(std::span<const uint8_t> data, std::vector<uint8_t>& length,
                        std::vector<uint16_t>& distance) {
  const int64_t n = int64_t(data.size());
  length.assign(size_t(n), 0);
  distance.assign(size_t(n), 0);
  std::array<Keys, 3> keys = {Keys(data, 3), Keys(data, 6), Keys(data, 12)};
  const uint8_t* const d = data.data();
  for (int64_t i = 0; i + kMinMatch <= n; ++i) {
    const int64_t most = std::min<int64_t>(kMaxMatch, n - i);
    int64_t best = 0;
    int64_t at = 0;
    int64_t triedBack = kMinDistance - 1;  // distances up to this were tried one by one
    struct Group {
      const Keys* Level = nullptr;
      int64_t Offset = 0;
      uint16_t Hash = 0;
      int32_t Count() const { return Level->Count(Hash); }
    };
    // The rarest group inside the bytes a longer match must share; each
    // call looks only at the groups a longer best has brought inside.
    Group rarest;
    int64_t inside = 0;
    auto widen = [&] {
      // Nothing longer than `most` is looked for, and the groups stay inside the data.
      const int64_t need = std::min(most, std::max<int64_t>(best + 1, kMinMatch));
      for (const Keys& level : keys)
        for (int64_t t = std::max<int64_t>(0, inside - level.K() + 1); t + level.K() <= need; ++t) {
          const uint16_t h = level.HashAt(i + t);
          if (!rarest.Level || level.Count(h) < rarest.Count()) rarest = {&level, t, h};
        }
      inside = need;
    };
    auto take = [&](int64_t j) {
      const int64_t k = CommonLength(d + j, d + i, most);
      if (k <= best) return false;
      best = k;
      at = i - j;
      if (best < most) widen();
      return true;
    };
    // A few of the newest positions that share the next 12 or 6 bytes give
    // a long match at once where there is one (a lower bound only: the walk
    // below is what makes it the longest).
    for (const Keys& level : {std::cref(keys[2]), std::cref(keys[1])}) {
      if (i + level.K() > n) continue;
      int seen = 0;
      for (int64_t j = level.First(level.HashAt(i)); j >= 0 && i - j <= kMaxDistance && seen < 4;
           j = level.Next(j), ++seen)
        if (i - j >= kMinDistance) take(j);
      if (best >= level.K()) break;
    }
    if (best < most) widen();
    // Each pass walks a group strictly rarer than the one before, so the
    // passes end; a walk to the end, after the tries one by one up to its
    // group's offset, leaves no longer match anywhere.
    while (best < most) {
      const Group g = rarest;
      for (; triedBack < std::min(g.Offset, i) && best < most; ++triedBack) take(i - triedBack - 1);
      if (best >= most) break;
      if (rarest.Count() < g.Count()) continue;
      bool moved = false;
      int32_t left = g.Count();
      for (int64_t p = g.Level->First(g.Hash); p >= 0 && i - (p - g.Offset) <= kMaxDistance;
           p = g.Level->Next(p), --left) {
        const int64_t j = p - g.Offset;
        if (j < 0 || i - j < kMinDistance || !take(j)) continue;
        if (best >= most) break;
        if (rarest.Count() < left) {
          moved = true;
          break;
        }
      }
      if (!moved) break;
    }
    if (best >= kMinMatch) {
      length[size_t(i)] = uint8_t(best);
      distance[size_t(i)] = uint16_t(at);
    }
    for (Keys& level : keys) level.Add(i);
  }
}

}  // namespace vorbelle
