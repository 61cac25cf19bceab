/*
 * Replaces a block's stream in place: every check, and the encoding itself, comes before the first
 * write to the image.
 */
#include "compression/block_write.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vorbelle {

int64_t StreamRoom(int64_t imageSize, int64_t offset, int64_t length) {
  return std::min(PaddedStreamLength(length), imageSize - offset);
}

BlockWrite WriteBackBlock(std::span<uint8_t> image, int64_t offset, CompressionType type,
                          int64_t oldLength, std::span<const uint8_t> bytes) {
  BlockWrite result;
  const int64_t size = int64_t(image.size());
  // Testing the offset first keeps size - offset from going negative, and subtracting avoids the
  // overflow that offset + oldLength could have.
  if (offset < 0 || oldLength < 0 || offset > size || oldLength > size - offset) {
    result.Error = BlockWriteError::OutsideImage;
    return result;
  }
  // Set before the remaining checks, so their errors report the room too.
  result.Room = StreamRoom(size, offset, oldLength);
  if (!IsWritableType(type)) {
    result.Error = BlockWriteError::ReadOnlyType;
    return result;
  }
  if (int64_t(bytes.size()) > MaxStreamSize) {
    result.Error = BlockWriteError::TooLarge;
    return result;
  }
  const std::optional<std::vector<uint8_t>> stream = EncodeStream(type, bytes);
  if (!stream) {
    result.Error = BlockWriteError::NoTree;
    return result;
  }
  result.Length = int64_t(stream->size());
  if (result.Length > result.Room) {
    result.Error = BlockWriteError::DoesNotFit;
    result.Over = result.Length - result.Room;
    return result;
  }
  uint8_t* const at = image.data() + offset;
  std::copy(stream->begin(), stream->end(), at);
  // A 10-byte stream in a room of 16 gets bytes 10 and 11 zeroed, while 12 to 15 keep their old
  // values.
  std::fill(at + result.Length, at + std::min(PaddedStreamLength(result.Length), result.Room), 0);
  return result;
}

}  // namespace vorbelle
