// Run-length (type 0x30): a flag byte with bit 7 set repeats the next byte
// (flag & 0x7F) + 3 times; one with bit 7 clear is followed by (flag & 0x7F)
// + 1 bytes copied as they are.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compression/stream_codecs.h"

namespace vorbelle {
namespace {

constexpr int64_t kMinRun = 3;
constexpr int64_t kMaxRun = 130;
constexpr int64_t kMaxLiterals = 128;

}  // namespace

template <bool kWrite>
StreamError DecodeRunLength(std::span<const uint8_t> stream, int64_t size, uint8_t* out,
                            int64_t& consumed) {
  const uint8_t* const in = stream.data();
  const size_t end = stream.size();
  size_t at = size_t(StreamHeaderSize);
  int64_t made = 0;
  while (made < size) {
    if (end - at < 2) return StreamError::Truncated;
    const uint8_t flag = in[at++];
    if (flag & 0x80) {
      const int64_t count = std::min((flag & 0x7F) + kMinRun, size - made);
      if constexpr (kWrite) std::memset(out + made, in[at], size_t(count));
      ++at;
      made += count;
    } else {
      // The size ends the stream, even inside a group of literals.
      const int64_t count = std::min((flag & 0x7F) + int64_t{1}, size - made);
      if (int64_t(end - at) < count) return StreamError::Truncated;
      if constexpr (kWrite) std::memcpy(out + made, in + at, size_t(count));
      at += size_t(count);
      made += count;
    }
  }
  consumed = int64_t(at);
  return StreamError::None;
}

template StreamError DecodeRunLength<true>(std::span<const uint8_t>, int64_t, uint8_t*, int64_t&);
template StreamError DecodeRunLength<false>(std::span<const uint8_t>, int64_t, uint8_t*, int64_t&);

namespace {

// The smallest value among the positions of a window that slides towards the
// start: positions come in below it and leave from its top. It holds at
// most one entry per position of the window, never more than 256.
class WindowMinimum {
 public:
  struct Entry {
    int64_t Position;
    int64_t Value;
  };
  void Clear() { low_ = high_ = 0; }
  void Add(int64_t position, int64_t value) {
    while (low_ != high_ && At(low_).Value >= value) ++low_;
    --low_;
    At(low_) = {position, value};
  }
  void DropAbove(int64_t last) {
    while (low_ != high_ && At(high_ - 1).Position > last) --high_;
  }
  const Entry& Least() const { return held_[size_t((high_ - 1) & kMask)]; }

 private:
  static constexpr int64_t kMask = 255;
  Entry& At(int64_t k) { return held_[size_t(k & kMask)]; }
  std::array<Entry, kMask + 1> held_{};
  int64_t low_ = 0;   // the newest entry, the lowest position
  int64_t high_ = 0;  // one past the oldest
};

}  // namespace

// The split with the fewest bytes, from the end back: cost[i] is the least
// for the bytes from i on, the better of a group of 1..128 literals (1 + l
// bytes) and, inside a run of one byte, a run of 3..130 of it (2 bytes).
// Both choices take the least of a window of later costs, which slides one
// position towards the start at each step.
void EncodeRunLength(std::span<const uint8_t> data, std::vector<uint8_t>& stream) {
  const int64_t n = int64_t(data.size());
  std::vector<int64_t> cost(size_t(n) + 1, 0);
  // take[i] > 0: a group of take[i] literals; < 0: a run of -take[i].
  std::vector<int16_t> take(size_t(n), 0);
  WindowMinimum literals;  // position j, value j + cost[j]
  WindowMinimum runs;      // position j, value cost[j], inside the current run
  int64_t runEnd = n;      // one past the run of equal bytes that holds i
  for (int64_t i = n - 1; i >= 0; --i) {
    literals.Add(i + 1, i + 1 + cost[size_t(i) + 1]);
    literals.DropAbove(i + kMaxLiterals);
    const auto& group = literals.Least();
    cost[size_t(i)] = 1 + group.Value - i;
    take[size_t(i)] = int16_t(group.Position - i);

    if (i + 1 < n && data[size_t(i)] != data[size_t(i) + 1]) {
      runEnd = i + 1;
      runs.Clear();
    }
    if (i + kMinRun <= runEnd) {
      runs.Add(i + kMinRun, cost[size_t(i + kMinRun)]);
      runs.DropAbove(i + kMaxRun);
      const auto& run = runs.Least();
      if (2 + run.Value < cost[size_t(i)]) {
        cost[size_t(i)] = 2 + run.Value;
        take[size_t(i)] = int16_t(-(run.Position - i));
      }
    }
  }

  for (int64_t i = 0; i < n;) {
    const int64_t t = take[size_t(i)];
    if (t < 0) {
      stream.push_back(uint8_t(0x80 | (-t - kMinRun)));
      stream.push_back(data[size_t(i)]);
      i -= t;
    } else {
      stream.push_back(uint8_t(t - 1));
      stream.insert(stream.end(), data.begin() + i, data.begin() + i + t);
      i += t;
    }
  }
}

}  // namespace vorbelle
