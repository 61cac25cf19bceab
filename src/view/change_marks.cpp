/*
 * Keeps a copy of an image's bytes as a baseline and, for each block, the number of bytes that now
 * differ from it, with a running total. Forget sets the size to expect, Keep takes the copy, and
 * Written must follow each change to the bytes. The queries skip blocks whose count is zero, so a
 * change that Written was not told of can be missed.
 */
#include "view/change_marks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorbelle {

namespace {

int64_t CountDiffering(const uint8_t* a, const uint8_t* b, int64_t length) {
  int64_t n = 0;
  for (int64_t i = 0; i < length; ++i) n += a[i] != b[i];
  return n;
}

}  // namespace

void TChangeMarks::Forget(int64_t size) {
  kept_ = false;
  lost_ = false;
  differing_ = 0;
  size_ = size;
  // The same size again (a save) keeps the memory for the next copy.
  if (int64_t(baseline_.size()) != size) {
    // Assigning an empty buffer and swapping with an empty vector give the memory back; clear()
    // would keep the vector's capacity.
    baseline_ = ImageBytes{};
    std::vector<uint16_t>().swap(blocks_);
  }
}

bool TChangeMarks::Keep(std::span<const uint8_t> now) {
  if (kept_) return true;
  if (int64_t(now.size()) != size_) return false;  // not the image Forget was told of
  if (baseline_.size() != now.size()) {
    std::optional<ImageBytes> copy = ImageBytes::Allocate(now.size());
    std::vector<uint16_t> blocks;
    try {
      // Rounds up, so a last partial block gets its own count: BlockSize + 1 bytes make two
      // blocks.
      if (copy) blocks.assign(size_t((int64_t(now.size()) + BlockSize - 1) / BlockSize), 0);
    } catch (const std::bad_alloc&) {
      copy.reset();
    }
    if (!copy) {
      lost_ = true;
      return false;
    }
    // Both allocations have succeeded by now, so running out of memory never leaves a new baseline
    // beside old counts.
    baseline_ = std::move(*copy);
    blocks_ = std::move(blocks);
  } else {
    // The memory was kept from an earlier baseline, and its counts belong to that one.
    std::fill(blocks_.begin(), blocks_.end(), uint16_t(0));
  }
  if (!now.empty()) std::memcpy(baseline_.data(), now.data(), now.size());
  differing_ = 0;
  kept_ = true;
  return true;
}

bool TChangeMarks::Reset(std::span<const uint8_t> bytes) {
  Forget(int64_t(bytes.size()));
  return Keep(bytes);
}

int64_t TChangeMarks::BlockEnd(int64_t block) const {
  return std::min((block + 1) * BlockSize, Size());
}

void TChangeMarks::Written(std::span<const uint8_t> now, int64_t begin, int64_t end) {
  if (!kept_) return;  // nothing to count from
  const int64_t size = std::min(Size(), int64_t(now.size()));
  begin = std::max<int64_t>(begin, 0);
  end = std::min(end, size);
  if (begin >= end) return;
  // Recounts each touched block whole, not just the written range, because the stored count covers
  // the whole block.
  for (int64_t block = begin / BlockSize; block * BlockSize < end; ++block) {
    const int64_t first = block * BlockSize;
    const int64_t last = std::min(BlockEnd(block), size);
    const auto count = uint16_t(CountDiffering(now.data() + first, baseline_.data() + first, last - first));
    // Only the change goes into the total: a block going from 3 differing bytes to 5 adds 2, and
    // one going back to 0 takes its old count off.
    differing_ += int64_t(count) - blocks_[size_t(block)];
    blocks_[size_t(block)] = count;
  }
}

bool TChangeMarks::Differs(std::span<const uint8_t> now, int64_t begin, int64_t end) const {
  if (!kept_) return false;
  begin = std::max<int64_t>(begin, 0);
  end = std::min({end, Size(), int64_t(now.size())});
  for (int64_t block = begin / BlockSize; begin < end && block * BlockSize < end; ++block) {
    if (blocks_[size_t(block)] == 0) continue;
    const int64_t first = std::max(begin, block * BlockSize);
    const int64_t last = std::min(end, BlockEnd(block));
    // A count above zero may come from bytes outside the asked range, so the overlapping part is
    // still compared.
    if (std::memcmp(now.data() + first, baseline_.data() + first, size_t(last - first)) != 0) return true;
  }
  return false;
}

std::optional<int64_t> TChangeMarks::NextDifference(std::span<const uint8_t> now, int64_t from) const {
  if (!kept_) return std::nullopt;
  const int64_t size = std::min(Size(), int64_t(now.size()));
  from = std::max<int64_t>(from, 0);
  if (from >= size) return std::nullopt;
  const int64_t blocks = (size + BlockSize - 1) / BlockSize;
  for (int64_t block = from / BlockSize; block < blocks; ++block) {
    if (blocks_[size_t(block)] == 0) {
      // Straight to the next block that holds a difference.
      const auto next = std::find_if(blocks_.begin() + block, blocks_.begin() + blocks,
                                     [](uint16_t n) { return n != 0; });
      if (next == blocks_.begin() + blocks) return std::nullopt;
      // The scan below goes on in the block found here. If its differences all lie before from,
      // the loop moves to the next block.
      block = next - blocks_.begin();
    }
    const int64_t last = std::min(BlockEnd(block), size);
    for (int64_t at = std::max(from, block * BlockSize); at < last; ++at)
      if (now[size_t(at)] != baseline_[size_t(at)]) return at;
  }
  return std::nullopt;
}

std::optional<int64_t> TChangeMarks::PreviousDifference(std::span<const uint8_t> now, int64_t before,
                                                        int64_t least) const {
  if (!kept_) return std::nullopt;
  const int64_t size = std::min(Size(), int64_t(now.size()));
  before = std::min(before, size);
  least = std::max<int64_t>(least, 0);
  if (before <= least) return std::nullopt;
  // before itself is not tested but least is: 10 and 4 test 9 down to 4. Taking before - 1 makes a
  // before on a block boundary start in the block below it.
  for (int64_t block = (before - 1) / BlockSize; block >= least / BlockSize; --block) {
    if (blocks_[size_t(block)] == 0) continue;
    const int64_t first = std::max(least, block * BlockSize);
    for (int64_t at = std::min(before, BlockEnd(block)) - 1; at >= first; --at)
      if (now[size_t(at)] != baseline_[size_t(at)]) return at;
  }
  return std::nullopt;
}

}  // namespace vorbelle
