#pragma once
// Writing a block's new bytes back into its image, compressed in the block's
// type, in the room its old stream takes.
//
// The room is the old stream's length padded to a multiple of 4 (the padding
// belongs to the stream, since the next one starts on a multiple of 4), but
// not past the image's end. The new stream fits when its length, unpadded,
// is at most the room; it is then written with its own zero padding, as far
// as the room goes, and every byte of the room after that is left as it was.

#include <cstdint>
#include <span>

#include "compression/compression.h"

namespace vorbelle {

enum class BlockWriteError : uint8_t {
  None,
  DoesNotFit,    // the new stream is longer than the room; Over says by how much
  ReadOnlyType,  // a difference filter
  TooLarge,      // more bytes than a header can state
  OutsideImage,  // the offset and old length do not lie inside the image
  NoTree,        // no Huffman tree within the node format's limits (never seen)
};

struct BlockWrite {
  BlockWriteError Error = BlockWriteError::None;
  int64_t Length = 0;  // the new stream's length, unpadded (0 when it could not be made)
  int64_t Room = 0;    // the old stream's room
  int64_t Over = 0;    // when it does not fit: Length - Room
};

// The room of a stream of `length` bytes at `offset` in an image of `imageSize` bytes.
int64_t StreamRoom(int64_t imageSize, int64_t offset, int64_t length);

// Compresses `bytes` in `type` and writes the stream at `offset` when it fits
// in the room of the old stream of `oldLength` bytes there; on any error the
// image is not touched. A block written back more than once keeps the room of
// the stream it was opened from: pass that stream's length every time.
BlockWrite WriteBackBlock(std::span<uint8_t> image, int64_t offset, CompressionType type,
                          int64_t oldLength, std::span<const uint8_t> bytes);

}  // namespace vorbelle
