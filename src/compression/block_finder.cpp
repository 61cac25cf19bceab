/*
 * Searches an image for compressed blocks of tiles by testing aligned positions one after another.
 * A Search object carries the settings and the progress count of one search: At tests a position,
 * with cheap header checks first and MeasureStream last, and Looked adds to the count and asks the
 * callback whether to go on. FindBlock stops at the first hit in its direction, while
 * FindAllBlocks collects hits and jumps over their bytes.
 */
#include "compression/block_finder.h"

#include <algorithm>
#include <array>

namespace vorbelle {
namespace {

// Positions looked at between two calls of the progress.
constexpr int64_t kProgressEvery = 1 << 16;

// The aligned positions where a header fits: 0, 4, ... up to the size less 4.
int64_t AlignedPositions(std::span<const uint8_t> image) {
  // An 11-byte image gives (11 - 4) / 4 + 1 = 2 positions, 0 and 4. The size test comes first
  // because the unsigned subtraction would wrap below 4.
  return image.size() < 4 ? 0 : int64_t(image.size() - 4) / BlockAlignment + 1;
}

class Search {
 public:
  Search(std::span<const uint8_t> image, int32_t bytesPerTile, const SearchProgress* progress,
         CompressionTypes types, int64_t positions)
      : image_(image), bytesPerTile_(bytesPerTile), progress_(progress), total_(positions) {
    for (int t = 0; t < CompressionTypeCount; ++t)
      if (types & TypeBit(CompressionType(t))) wanted_[TypeByte(CompressionType(t))] = true;
  }

  // The block at p, rejecting most positions on their header alone.
  std::optional<FoundBlock> At(int64_t p) const {
    const int64_t left = int64_t(image_.size()) - p;
    // With fewer than 4 bytes left the header reads below would run past the image, and a tile
    // size of 0 would divide by zero in the remainder.
    if (p < 0 || p % BlockAlignment != 0 || left < 4 || bytesPerTile_ <= 0) return std::nullopt;
    const uint8_t* const h = image_.data() + p;
    if (!wanted_[h[0]]) return std::nullopt;
    const int64_t size = int64_t(h[1]) | int64_t(h[2]) << 8 | int64_t(h[3]) << 16;
    if (size < MinBlockTiles * bytesPerTile_ || size > MaxBlockSize || size % bytesPerTile_ != 0)
      return std::nullopt;
    // Only bytes that TypeByte gave are set in wanted_, so TypeOfByte has a value here.
    const CompressionType type = *TypeOfByte(h[0]);
    if (ShortestStreamLength(type, size) > left) return std::nullopt;
    const StreamExtent extent = MeasureStream(image_.subspan(size_t(p)), MaxBlockSize);
    if (extent.Error != StreamError::None) return std::nullopt;
    return FoundBlock{p, type, extent.Consumed, extent.Size};
  }

  // Counts `positions` more looked at; false when the search is to stop.
  bool Looked(int64_t positions) {
    done_ += positions;
    // nextReport_ starts at 0, so the first call reports at once.
    if (!progress_ || !*progress_ || done_ < nextReport_) return true;
    nextReport_ = done_ + kProgressEvery;
    return (*progress_)(std::min(done_, total_), total_);
  }

 private:
  std::span<const uint8_t> image_;
  int32_t bytesPerTile_;
  const SearchProgress* progress_;
  std::array<bool, 256> wanted_{};
  int64_t total_;
  int64_t done_ = 0;
  int64_t nextReport_ = 0;
};

}  // namespace

std::optional<FoundBlock> BlockAt(std::span<const uint8_t> image, int64_t offset,
                                  int32_t bytesPerTile, CompressionTypes types) {
  return Search(image, bytesPerTile, nullptr, types, 1).At(offset);
}

BlockSearch FindBlock(std::span<const uint8_t> image, int64_t from, SearchDirection direction,
                      int32_t bytesPerTile, const SearchProgress& progress,
                      CompressionTypes types) {
  BlockSearch result;
  const int64_t aligned = AlignedPositions(image);
  if (aligned == 0) return result;
  const int64_t last = (aligned - 1) * BlockAlignment;
  int64_t p;
  int64_t positions;
  if (direction == SearchDirection::Forward) {
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    p = (std::max<int64_t>(from, 0) + BlockAlignment - 1) / BlockAlignment * BlockAlignment;
    positions = p > last ? 0 : (last - p) / BlockAlignment + 1;
  } else {
    if (from < 0) return result;
    // Rounds down instead: from 7 the search starts at 4 and looks at two positions, 4 and 0.
    p = std::min(from, last) / BlockAlignment * BlockAlignment;
    positions = p / BlockAlignment + 1;
  }
  const int64_t step = direction == SearchDirection::Forward ? BlockAlignment : -BlockAlignment;
  Search search(image, bytesPerTile, &progress, types, positions);
  for (int64_t k = 0; k < positions; ++k, p += step) {
    if (const std::optional<FoundBlock> block = search.At(p)) {
      result.Result = BlockSearch::Outcome::Found;
      result.Block = *block;
      return result;
    }
    // Asked only after the position was tested, so a block found there is returned without asking
    // the callback.
    if (!search.Looked(1)) {
      result.Result = BlockSearch::Outcome::Cancelled;
      return result;
    }
  }
  return result;
}

BlockList FindAllBlocks(std::span<const uint8_t> image, int32_t bytesPerTile,
                        const SearchProgress& progress, CompressionTypes types) {
  BlockList list;
  const int64_t positions = AlignedPositions(image);
  Search search(image, bytesPerTile, &progress, types, positions);
  for (int64_t k = 0; k < positions;) {
    int64_t skip = 1;
    if (const std::optional<FoundBlock> block = search.At(k * BlockAlignment)) {
      list.Blocks.push_back(*block);
      // A stream of 10 bytes pads to 12 and so takes 3 positions; the minimum of 1 keeps the loop
      // moving.
      skip = std::max<int64_t>(1, PaddedStreamLength(block->Length) / BlockAlignment);
    }
    // Padding can reach past the last position, and the count must not exceed the total.
    skip = std::min(skip, positions - k);
    k += skip;
    if (!search.Looked(skip)) {
      list.Cancelled = true;
      break;
    }
  }
  return list;
}

}  // namespace vorbelle
