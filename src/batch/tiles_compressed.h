#pragma once
// The batch tool's compressed blocks: the decompressed bytes of the stream
// an offset names, written back compressed in its own type when they fit,
// and the list of every block an image holds.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/tile_format.h"
#include "compression/compression.h"

namespace vorbelle {

struct TilesStream {
  std::string Error;           // why there is no such stream there (UTF-8); empty when there is
  std::vector<uint8_t> Bytes;  // its decompressed bytes
  int64_t Length = 0;          // the stream's length, unpadded
};

// The stream of `type` that starts at `offset`, decompressed.
TilesStream ReadTilesStream(std::span<const uint8_t> image, int64_t offset, CompressionType type);

// Compresses `bytes` in `type` and writes them at `offset` in the room of
// the old stream of `oldLength` bytes there; the reason, with the lengths,
// when they do not fit, and the image is then not touched. "" when written.
std::string WriteTilesStream(std::span<uint8_t> image, int64_t offset, CompressionType type,
                             int64_t oldLength, std::span<const uint8_t> bytes);

// What a message about the stream's decompressed bytes begins with.
std::string InTilesStream(int64_t offset, CompressionType type);

// find's lines: for every block of whole tiles of format f (of `type` only,
// when given), its offset in hex, its type, its length and decompressed size.
std::string ListTilesBlocks(std::span<const uint8_t> image, TTileFormat f,
                            std::optional<CompressionType> type);

}  // namespace vorbelle
