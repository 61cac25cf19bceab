#include "patch/ips_patch.h"

#include <algorithm>
#include <new>

#include "patch/patch_kind.h"

namespace vorbelle {
namespace {

constexpr uint8_t kMark[] = {'P', 'A', 'T', 'C', 'H'};
constexpr uint8_t kEof[] = {'E', 'O', 'F'};
// The offset whose three bytes spell EOF: no record may start there.
constexpr int64_t kEofOffset = 0x454F46;
constexpr int64_t kLongestRecord = 0xFFFF;
// Unchanged bytes between two changes that one record takes along rather
// than paying for a second record's 5-byte head.
constexpr int64_t kBridgedGap = 4;

void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

uint32_t GetBig(std::span<const uint8_t> in, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | in[at + size_t(i)];
  return value;
}

class IpsWriter {
 public:
  IpsWriter(std::span<const uint8_t> original, std::span<const uint8_t> modified)
      : original_(original),
        modified_(modified),
        size_(int64_t(modified.size())),
        common_(int64_t(std::min(original.size(), modified.size()))) {}

  PatchError Check() const {
    if (NextChange(std::min(IpsOffsetLimit, size_)) < size_) return PatchError::IpsChangePastLimit;
    if (size_ < int64_t(original_.size()) && size_ >= IpsOffsetLimit)
      return PatchError::IpsSizePastLimit;
    return PatchError::None;
  }

  std::vector<uint8_t> Write() {
    out_.assign(std::begin(kMark), std::end(kMark));
    for (int64_t at = NextChange(0); at < size_;) {
      int64_t end = EndOfChange(at);
      for (int64_t next = NextChange(end); next < size_ && next - end <= kBridgedGap;
           next = NextChange(end))
        end = EndOfChange(next);
      Span(at, end);
      at = NextChange(end);
    }
    out_.insert(out_.end(), std::begin(kEof), std::end(kEof));
    if (size_ < int64_t(original_.size())) PutBig(out_, uint32_t(size_), 3);
    return std::move(out_);
  }

 private:
  // The first changed byte at or after `from`, or the modified size.
  int64_t NextChange(int64_t from) const {
    if (from < common_) {
      from = std::mismatch(original_.begin() + from, original_.begin() + common_,
                           modified_.begin() + from)
                 .first -
             original_.begin();
      if (from < common_) return from;
    }
    // Past the common length every byte is growth, or there are none.
    return std::min(from, size_);
  }

  // The first unchanged byte after the change at `from`, or the modified size.
  int64_t EndOfChange(int64_t from) const {
    while (from < common_ && original_[size_t(from)] != modified_[size_t(from)]) ++from;
    return from < common_ ? from : size_;
  }

  // Records for the modified bytes [begin, end): runs of one byte as run
  // records where that is shorter than keeping them in a byte record.
  void Span(int64_t begin, int64_t end) {
    int64_t bytesFrom = begin;
    for (int64_t at = begin; at < end;) {
      int64_t runEnd = at + 1;
      while (runEnd < end && modified_[size_t(runEnd)] == modified_[size_t(at)]) ++runEnd;
      // A run record costs 8 bytes, and 5 more for each byte record it splits off.
      const int64_t worth = (at == begin && runEnd == end)   ? 3
                            : (at == begin || runEnd == end) ? 8
                                                             : 13;
      if (runEnd - at > worth) {
        Bytes(bytesFrom, at);
        Run(at, runEnd);
        bytesFrom = runEnd;
      }
      at = runEnd;
    }
    Bytes(bytesFrom, end);
  }

  void Bytes(int64_t begin, int64_t end) {
    while (begin < end) {
      // A record at the EOF offset starts one byte earlier, taking that byte along.
      const int64_t at = begin == kEofOffset ? begin - 1 : begin;
      const int64_t length = std::min(end - at, kLongestRecord);
      PutBig(out_, uint32_t(at), 3);
      PutBig(out_, uint32_t(length), 2);
      out_.insert(out_.end(), modified_.begin() + at, modified_.begin() + at + length);
      begin = at + length;
    }
  }

  void Run(int64_t begin, int64_t end) {
    while (begin < end) {
      if (begin == kEofOffset) {
        Bytes(begin, begin + 1);
        ++begin;
        continue;
      }
      const int64_t length = std::min(end - begin, kLongestRecord);
      PutBig(out_, uint32_t(begin), 3);
      PutBig(out_, 0, 2);
      PutBig(out_, uint32_t(length), 2);
      out_.push_back(modified_[size_t(begin)]);
      begin += length;
    }
  }

  std::span<const uint8_t> original_;
  std::span<const uint8_t> modified_;
  int64_t size_;
  int64_t common_;
  std::vector<uint8_t> out_;
};

PatchResult Failed(PatchError error) { return {error, {}}; }

}  // namespace

PatchResult MakeIpsPatch(std::span<const uint8_t> original, std::span<const uint8_t> modified) {
  IpsWriter writer(original, modified);
  if (const PatchError error = writer.Check(); error != PatchError::None) return Failed(error);
  try {
    return {PatchError::None, writer.Write()};
  } catch (const std::bad_alloc&) {
    return Failed(PatchError::NoMemory);
  }
}

PatchResult ApplyIpsPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original,
                          uint64_t largestResult) {
  if (PatchKindOfBytes(patch) != PatchKind::Ips) return Failed(PatchError::NotAPatch);
  try {
    std::vector<uint8_t> target(original.begin(), original.end());
    size_t at = std::size(kMark);
    const size_t size = patch.size();
    for (;;) {
      if (size - at < 3) return Failed(PatchError::Damaged);
      if (std::equal(std::begin(kEof), std::end(kEof), patch.begin() + ptrdiff_t(at))) {
        at += 3;
        if (at == size) break;
        if (size - at != 3) return Failed(PatchError::Damaged);
        const size_t cut = GetBig(patch, at, 3);
        if (cut > target.size()) return Failed(PatchError::Damaged);
        target.resize(cut);
        break;
      }
      if (size - at < 5) return Failed(PatchError::Damaged);
      const size_t offset = GetBig(patch, at, 3);
      size_t length = GetBig(patch, at + 3, 2);
      at += 5;
      const bool run = length == 0;
      if (run) {
        if (size - at < 3) return Failed(PatchError::Damaged);
        length = GetBig(patch, at, 2);
      } else if (size - at < length) {
        return Failed(PatchError::Damaged);
      }
      // Writing past the end grows the file; a gap before the record holds
      // zeros. A run of none writes nothing, and grows nothing.
      if (length > 0) {
        if (target.size() < offset + length) {
          if (offset + length > largestResult) return Failed(PatchError::TooLarge);
          target.resize(offset + length);
        }
        const auto to = target.begin() + ptrdiff_t(offset);
        if (run)
          std::fill_n(to, length, patch[at + 2]);
        else
          std::copy_n(patch.begin() + ptrdiff_t(at), length, to);
      }
      at += run ? 3 : length;
    }
    return {PatchError::None, std::move(target)};
  } catch (const std::bad_alloc&) {
    return Failed(PatchError::NoMemory);
  }
}

}  // namespace vorbelle
