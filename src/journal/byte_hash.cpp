#include "journal/byte_hash.h"

#include <endian.h>

#include <algorithm>
#include <cstring>

namespace vorbelle {
namespace {

// Odd constants with bits spread evenly; any such serve.
constexpr uint64_t kStart[4] = {0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u,
                                0x082EFA98EC4E6C89u};
constexpr uint64_t kKeyA[4] = {0x452821E638D01377u, 0xBE5466CF34E90C6Cu, 0xC0AC29B7C97C50DDu,
                               0x3F84D5B5B5470917u};
constexpr uint64_t kKeyB[4] = {0x9216D5D98979FB1Bu, 0xD1310BA698DFB5ACu, 0x2FFD72DBD01ADFB7u,
                               0xB8E1AFED6A267E97u};
constexpr uint64_t kFinal = 0x9E3779B97F4A7C15u;

__extension__ typedef unsigned __int128 Wide;

// The full 128-bit product folded to 64 bits: every input bit reaches every output bit.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const Wide p = Wide(a) * b;
  return uint64_t(p) ^ uint64_t(p >> 64);
}

inline uint64_t Load(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return le64toh(v);  // the same value on every machine
}

inline uint64_t RotateLeft(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

// Four independent lanes of 16 bytes each, so that the multiplications overlap.
// Rotating a lane before adding keeps its history (the step is invertible) and
// makes the order of blocks count.
inline void Block(uint64_t* lanes, const uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    lanes[i] = RotateLeft(lanes[i], 23) + Fold(Load(p + 16 * i) ^ kKeyA[i], Load(p + 16 * i + 8) ^ kKeyB[i]);
}

}  // namespace

TByteHasher::TByteHasher() { std::memcpy(lanes_, kStart, sizeof lanes_); }

void TByteHasher::Add(std::span<const uint8_t> bytes) {
  total_ += bytes.size();
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  if (pendingSize_ > 0) {
    const size_t take = std::min(left, kBlock - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    left -= take;
    if (pendingSize_ < kBlock) return;
    Block(lanes_, pending_);
    pendingSize_ = 0;
  }
  for (; left >= kBlock; p += kBlock, left -= kBlock) Block(lanes_, p);
  if (left > 0) std::memcpy(pending_, p, left);
  pendingSize_ = left;
}

uint64_t TByteHasher::Value() const {
  uint64_t lanes[4];
  std::memcpy(lanes, lanes_, sizeof lanes);
  if (pendingSize_ > 0) {
    // The last bytes padded with zeros; the length, mixed in below, tells the
    // padding from bytes that were zeros.
    uint8_t last[kBlock] = {};
    std::memcpy(last, pending_, pendingSize_);
    Block(lanes, last);
  }
  uint64_t h = Fold(total_ ^ kFinal, kKeyA[0]);
  for (int i = 0; i < 4; ++i) h = Fold(h ^ lanes[i], kKeyB[i]) + lanes[i];
  return Fold(h, kFinal) ^ h;
}

uint64_t HashBytes(std::span<const uint8_t> bytes) {
  TByteHasher hasher;
  hasher.Add(bytes);
  return hasher.Value();
}

}  // namespace vorbelle
