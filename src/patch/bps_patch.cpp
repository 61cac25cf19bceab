#include "patch/bps_patch.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <vector>

#include "patch/crc32.h"
#include "patch/patch_kind.h"

namespace vorbelle {
namespace {

constexpr uint8_t kMark[] = {'B', 'P', 'S', '1'};
constexpr size_t kFooter = 12;  // three CRC-32s

enum Action : uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

// Distances a repeat is looked for at: a run of one byte, short patterns,
// and the tile sizes of the formats (8 bytes a bit plane).
constexpr std::array<int64_t, 7> kRepeatDistances = {1, 2, 4, 8, 16, 24, 32};

void PutNumber(std::vector<uint8_t>& out, uint64_t value) {
  for (;;) {
    const uint8_t low = uint8_t(value & 0x7F);
    value >>= 7;
    if (value == 0) {
      out.push_back(low | 0x80);
      return;
    }
    out.push_back(low);
    --value;
  }
}

int NumberSize(uint64_t value) {
  int bytes = 1;
  while ((value >>= 7) != 0) {
    --value;
    ++bytes;
  }
  return bytes;
}

// A relative move: its size in bit 1 up, its sign in bit 0.
uint64_t Move(int64_t from, int64_t to) {
  return to >= from ? uint64_t(to - from) << 1 : uint64_t(from - to) << 1 | 1;
}

void PutLittle32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

uint32_t GetLittle32(std::span<const uint8_t> in, size_t at) {
  return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
         uint32_t(in[at + 3]) << 24;
}

class BpsWriter {
 public:
  BpsWriter(std::span<const uint8_t> original, std::span<const uint8_t> modified)
      : original_(original),
        modified_(modified),
        size_(int64_t(modified.size())),
        common_(int64_t(std::min(original.size(), modified.size()))) {}

  std::vector<uint8_t> Write() {
    out_.assign(std::begin(kMark), std::end(kMark));
    PutNumber(out_, original_.size());
    PutNumber(out_, modified_.size());
    PutNumber(out_, 0);
    for (int64_t at = 0; at < size_;) {
      int64_t end = at;
      while (end < common_ && original_[size_t(end)] == modified_[size_t(end)]) ++end;
      if (end > at) {
        PutAction(SourceRead, end - at);
        at = end;
        continue;
      }
      while (end < size_ && (end >= common_ || original_[size_t(end)] != modified_[size_t(end)]))
        ++end;
      Changed(at, end);
      at = end;
    }
    PutLittle32(out_, Crc32(original_));
    PutLittle32(out_, Crc32(modified_));
    PutLittle32(out_, Crc32(out_));
    return std::move(out_);
  }

 private:
  void PutAction(Action action, int64_t length) {
    PutNumber(out_, uint64_t(length - 1) << 2 | action);
  }

  // The changed bytes [begin, end): carried in the patch, except repeats of
  // bytes just before them that a copy says in fewer bytes.
  void Changed(int64_t begin, int64_t end) {
    int64_t carriedFrom = begin;
    for (int64_t at = begin; at < end;) {
      int64_t distance = 0;
      int64_t length = 0;
      for (const int64_t d : kRepeatDistances) {
        if (d > at) break;
        int64_t n = 0;
        while (at + n < end && modified_[size_t(at + n)] == modified_[size_t(at + n - d)]) ++n;
        if (n > length) {
          distance = d;
          length = n;
        }
      }
      // A copy pays when it is shorter than the bytes it stands for, with one
      // byte more for the action of carried bytes that it splits.
      if (length > 0 && length > NumberSize(uint64_t(length - 1) << 2 | TargetCopy) +
                                     NumberSize(Move(copiedTo_, at - distance)) + 1) {
        Carry(carriedFrom, at);
        PutAction(TargetCopy, length);
        PutNumber(out_, Move(copiedTo_, at - distance));
        copiedTo_ = at - distance + length;
        at += length;
        carriedFrom = at;
      } else {
        ++at;
      }
    }
    Carry(carriedFrom, end);
  }

  void Carry(int64_t begin, int64_t end) {
    if (begin == end) return;
    PutAction(TargetRead, end - begin);
    out_.insert(out_.end(), modified_.begin() + begin, modified_.begin() + end);
  }

  std::span<const uint8_t> original_;
  std::span<const uint8_t> modified_;
  int64_t size_;
  int64_t common_;
  int64_t copiedTo_ = 0;  // where the next TargetCopy's move starts from
  std::vector<uint8_t> out_;
};

// Reads the numbers and bytes of a patch's actions, never past their end.
class BpsReader {
 public:
  BpsReader(std::span<const uint8_t> bytes, size_t at, size_t end)
      : bytes_(bytes), at_(at), end_(end) {}

  bool AtEnd() const { return at_ == end_; }
  size_t Left() const { return end_ - at_; }

  // Nine bytes hold every number up to 2^63; longer ones are refused.
  std::optional<uint64_t> Number() {
    uint64_t value = 0;
    uint64_t shift = 1;
    for (int i = 0; i < 9; ++i) {
      if (at_ == end_) return std::nullopt;
      const uint8_t x = bytes_[at_++];
      value += (x & 0x7F) * shift;
      if (x & 0x80) return value;
      shift <<= 7;
      value += shift;
    }
    return std::nullopt;
  }

  // The next n bytes; the caller has checked that Left() holds them.
  std::span<const uint8_t> Take(size_t n) {
    const std::span<const uint8_t> taken = bytes_.subspan(at_, n);
    at_ += n;
    return taken;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_;
  size_t end_;
};

PatchResult Failed(PatchError error) { return {error, {}}; }

// Moves a read position by a patch's relative move; nothing when it would
// leave [0, limit].
std::optional<uint64_t> Moved(uint64_t position, uint64_t move, uint64_t limit) {
  const uint64_t by = move >> 1;
  if (move & 1) return by <= position ? std::optional(position - by) : std::nullopt;
  return by <= limit - position ? std::optional(position + by) : std::nullopt;
}

PatchResult Apply(std::span<const uint8_t> patch, std::span<const uint8_t> original,
                  uint64_t largestResult) {
  const size_t footer = patch.size() - kFooter;
  if (Crc32(patch.first(patch.size() - 4)) != GetLittle32(patch, patch.size() - 4))
    return Failed(PatchError::PatchChecksum);
  BpsReader in(patch, std::size(kMark), footer);
  const std::optional<uint64_t> sourceSize = in.Number();
  const std::optional<uint64_t> targetSize = in.Number();
  const std::optional<uint64_t> metadataSize = in.Number();
  if (!sourceSize || !targetSize || !metadataSize || *metadataSize > in.Left())
    return Failed(PatchError::Damaged);
  in.Take(size_t(*metadataSize));
  if (*sourceSize != original.size() || Crc32(original) != GetLittle32(patch, footer))
    return Failed(PatchError::OtherSource);
  if (*targetSize > largestResult) return Failed(PatchError::TooLarge);

  std::vector<uint8_t> target(static_cast<size_t>(*targetSize));
  const uint64_t sourceEnd = original.size();
  uint64_t written = 0;
  uint64_t sourceAt = 0;  // SourceCopy's read position
  uint64_t targetAt = 0;  // TargetCopy's read position
  while (!in.AtEnd()) {
    const std::optional<uint64_t> n = in.Number();
    if (!n) return Failed(PatchError::Damaged);
    const uint64_t length = (*n >> 2) + 1;
    if (length > *targetSize - written) return Failed(PatchError::Damaged);
    uint8_t* to = target.data() + written;
    switch (*n & 3) {
      case SourceRead:
        if (written > sourceEnd || length > sourceEnd - written) return Failed(PatchError::Damaged);
        std::copy_n(original.begin() + ptrdiff_t(written), length, to);
        break;
      case TargetRead:
        if (length > in.Left()) return Failed(PatchError::Damaged);
        std::ranges::copy(in.Take(size_t(length)), to);
        break;
      case SourceCopy: {
        const std::optional<uint64_t> move = in.Number();
        const std::optional<uint64_t> from =
            move ? Moved(sourceAt, *move, sourceEnd) : std::nullopt;
        if (!from || length > sourceEnd - *from) return Failed(PatchError::Damaged);
        std::copy_n(original.begin() + ptrdiff_t(*from), length, to);
        sourceAt = *from + length;
        break;
      }
      case TargetCopy: {
        // Byte by byte from what is written: it may overlap what it writes,
        // but must start before it.
        const std::optional<uint64_t> move = in.Number();
        const std::optional<uint64_t> from = move ? Moved(targetAt, *move, written) : std::nullopt;
        if (!from || *from >= written) return Failed(PatchError::Damaged);
        const uint8_t* source = target.data() + *from;
        for (uint64_t i = 0; i < length; ++i) to[i] = source[i];
        targetAt = *from + length;
        break;
      }
    }
    written += length;
  }
  if (written != *targetSize) return Failed(PatchError::Damaged);
  if (Crc32(target) != GetLittle32(patch, footer + 4)) return Failed(PatchError::TargetChecksum);
  return {PatchError::None, std::move(target)};
}

}  // namespace

PatchResult MakeBpsPatch(std::span<const uint8_t> original, std::span<const uint8_t> modified) {
  try {
    return {PatchError::None, BpsWriter(original, modified).Write()};
  } catch (const std::bad_alloc&) {
    return Failed(PatchError::NoMemory);
  }
}

PatchResult ApplyBpsPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original,
                          uint64_t largestResult) {
  if (PatchKindOfBytes(patch) != PatchKind::Bps) return Failed(PatchError::NotAPatch);
  if (patch.size() < std::size(kMark) + kFooter) return Failed(PatchError::Damaged);
  try {
    return Apply(patch, original, largestResult);
  } catch (const std::bad_alloc&) {
    return Failed(PatchError::NoMemory);
  }
}

}  // namespace vorbelle
