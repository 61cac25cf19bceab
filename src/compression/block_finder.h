#pragma once
// Finding compressed blocks of tiles in an image: 4-byte-aligned positions
// where a stream decodes cleanly to a whole number of tiles, at least
// MinBlockTiles and at most MaxBlockSize bytes, inside the image.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "compression/compression.h"

namespace vorbelle {

inline constexpr int64_t MinBlockTiles = 8;
inline constexpr int64_t MaxBlockSize = int64_t{1} << 20;
inline constexpr int64_t BlockAlignment = 4;

struct FoundBlock {
  int64_t Offset = 0;
  CompressionType Type = CompressionType::Lz77;
  int64_t Length = 0;  // the stream's bytes, header included, padding not
  int64_t Size = 0;    // its decompressed bytes
};

// Told now and then how many of the positions a search may look at it has
// looked at, of how many; answers false to stop the search.
using SearchProgress = std::function<bool(int64_t done, int64_t total)>;

enum class SearchDirection { Forward, Backward };

struct BlockSearch {
  enum class Outcome { Found, NotFound, Cancelled };
  Outcome Result = Outcome::NotFound;
  FoundBlock Block;  // when Found
};

// The block that starts at `offset`, if a stream of one of `types` there is
// one (never at an offset that is not a multiple of 4).
std::optional<FoundBlock> BlockAt(std::span<const uint8_t> image, int64_t offset,
                                  int32_t bytesPerTile, CompressionTypes types = AllCompressionTypes);

// The nearest block at an aligned position at or after `from` (Forward) or
// at or before it (Backward); a view that shows a block and wants the next
// one asks from its offset + 1, the previous one from its offset - 1.
BlockSearch FindBlock(std::span<const uint8_t> image, int64_t from, SearchDirection direction,
                      int32_t bytesPerTile, const SearchProgress& progress = {},
                      CompressionTypes types = AllCompressionTypes);

struct BlockList {
  bool Cancelled = false;
  std::vector<FoundBlock> Blocks;  // those found until the end, or until cancelled
};

// Every block from the image's start to its end. The search goes on after
// each block's padded length: a stream inside another one's bytes is not
// taken as a block of its own.
BlockList FindAllBlocks(std::span<const uint8_t> image, int32_t bytesPerTile,
                        const SearchProgress& progress = {},
                        CompressionTypes types = AllCompressionTypes);

}  // namespace vorbelle
