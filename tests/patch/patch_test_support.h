#pragma once
// Appliers of IPS and BPS patches written again for the tests, straight from
// the formats' description and sharing nothing with the program's own: what
// they read back from a patch is what any applier would. They also tell what
// the patch is made of, so that tests can see how a difference was written.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorbelle::test {

using PatchBytes = std::vector<uint8_t>;

// The bytes of a text, for patches written by hand.
inline PatchBytes B(std::string_view text) { return PatchBytes(text.begin(), text.end()); }

inline PatchBytes operator+(PatchBytes a, const PatchBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline uint32_t ZlibCrc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // In pieces, as zlib's plain crc32 takes at most a uInt's worth at a time.
  for (size_t at = 0; at < bytes.size(); at += 1u << 20)
    crc = crc32(crc, bytes.data() + at, uInt(std::min<size_t>(bytes.size() - at, 1u << 20)));
  return uint32_t(crc);
}

struct IpsRecordSeen {
  uint32_t Offset;
  uint32_t Length;
  bool Run;
};

struct IpsReading {
  PatchBytes Result;
  std::vector<IpsRecordSeen> Records;
  std::optional<uint32_t> CutTo;  // the size after EOF
};

// Applies an IPS patch; nothing for anything but records up to EOF, and
// after it at most a 3-byte size.
inline std::optional<IpsReading> ReadIps(std::span<const uint8_t> patch,
                                         std::span<const uint8_t> source) {
  IpsReading r;
  r.Result.assign(source.begin(), source.end());
  size_t p = 0;
  const auto has = [&](size_t n) { return patch.size() - p >= n; };
  const auto big = [&](size_t n) {
    uint32_t v = 0;
    while (n--) v = v * 256 + patch[p++];
    return v;
  };
  if (!has(5) ||
      PatchBytes(patch.begin(), patch.begin() + 5) != PatchBytes{'P', 'A', 'T', 'C', 'H'})
    return std::nullopt;
  p = 5;
  while (true) {
    if (!has(3)) return std::nullopt;
    if (patch[p] == 'E' && patch[p + 1] == 'O' && patch[p + 2] == 'F') {
      p += 3;
      if (has(3) && patch.size() - p == 3) {
        r.CutTo = big(3);
        if (*r.CutTo > r.Result.size()) return std::nullopt;
        r.Result.resize(*r.CutTo);
      }
      if (p != patch.size()) return std::nullopt;
      return r;
    }
    if (!has(5)) return std::nullopt;
    IpsRecordSeen record{big(3), big(2), false};
    if (record.Length == 0) {
      if (!has(3)) return std::nullopt;
      record.Run = true;
      record.Length = big(2);
    } else if (!has(record.Length)) {
      return std::nullopt;
    }
    // Only what is written grows the file: a run of none does not.
    if (record.Length > 0 && r.Result.size() < size_t(record.Offset) + record.Length)
      r.Result.resize(size_t(record.Offset) + record.Length, 0);
    for (uint32_t i = 0; i < record.Length; ++i)
      r.Result[record.Offset + i] = record.Run ? patch[p] : patch[p + i];
    p += record.Run ? 1 : record.Length;
    r.Records.push_back(record);
  }
}

struct BpsReading {
  PatchBytes Result;
  std::array<int, 4> Actions{};  // how many of SourceRead, TargetRead, SourceCopy, TargetCopy
  uint64_t SourceSize = 0;
  uint64_t TargetSize = 0;
  uint32_t SourceCrc = 0;  // the three CRC-32s the patch ends with
  uint32_t TargetCrc = 0;
  uint32_t PatchCrc = 0;
};

// Applies a BPS patch without checking its CRC-32s (they are handed back);
// nothing when a number or an action leaves the patch or either file.
inline std::optional<BpsReading> ReadBps(std::span<const uint8_t> patch,
                                         std::span<const uint8_t> source) {
  if (patch.size() < 16 || patch[0] != 'B' || patch[1] != 'P' || patch[2] != 'S' || patch[3] != '1')
    return std::nullopt;
  BpsReading r;
  const size_t actionsEnd = patch.size() - 12;
  size_t p = 4;
  bool bad = false;
  const auto number = [&]() -> uint64_t {
    uint64_t data = 0, shift = 1;
    for (int i = 0; i < 9; ++i) {
      if (p >= actionsEnd) break;
      const uint8_t x = patch[p++];
      data += (x & 0x7F) * shift;
      if (x & 0x80) return data;
      shift <<= 7;
      data += shift;
    }
    bad = true;
    return 0;
  };
  const auto little32 = [&](size_t at) {
    return uint32_t(patch[at]) | uint32_t(patch[at + 1]) << 8 | uint32_t(patch[at + 2]) << 16 |
           uint32_t(patch[at + 3]) << 24;
  };
  r.SourceSize = number();
  r.TargetSize = number();
  const uint64_t metadata = number();
  if (bad || r.SourceSize != source.size() || metadata > actionsEnd - p ||
      r.TargetSize > (1u << 31))
    return std::nullopt;
  p += metadata;
  int64_t sourceRelative = 0, targetRelative = 0;
  while (p < actionsEnd) {
    const uint64_t n = number();
    const uint64_t command = n & 3, length = (n >> 2) + 1;
    if (bad || length > r.TargetSize - r.Result.size()) return std::nullopt;
    ++r.Actions[command];
    if (command == 0) {
      if (r.Result.size() + length > source.size()) return std::nullopt;
      for (uint64_t i = 0; i < length; ++i) r.Result.push_back(source[r.Result.size()]);
    } else if (command == 1) {
      if (length > actionsEnd - p) return std::nullopt;
      for (uint64_t i = 0; i < length; ++i) r.Result.push_back(patch[p++]);
    } else {
      const uint64_t d = number();
      int64_t& relative = command == 2 ? sourceRelative : targetRelative;
      relative += (d & 1 ? -1 : 1) * int64_t(d >> 1);
      if (bad || relative < 0) return std::nullopt;
      for (uint64_t i = 0; i < length; ++i) {
        const auto from = uint64_t(relative++);
        if (command == 2 && from >= source.size()) return std::nullopt;
        if (command == 3 && from >= r.Result.size()) return std::nullopt;
        const uint8_t byte = command == 2 ? source[from] : r.Result[from];
        r.Result.push_back(byte);
      }
    }
  }
  if (r.Result.size() != r.TargetSize) return std::nullopt;
  r.SourceCrc = little32(actionsEnd);
  r.TargetCrc = little32(actionsEnd + 4);
  r.PatchCrc = little32(actionsEnd + 8);
  return r;
}

}  // namespace vorbelle::test
