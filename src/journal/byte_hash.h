#pragma once
// A fast 64-bit hash of bytes, to tell whether a file still holds what it held.
// Not a defence against anyone who wants two files to collide: it tells apart
// the bytes another program writes, at the speed of reading them.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorbelle {

// Hashes bytes given in any number of pieces: the value depends only on the
// bytes and their order, never on where the pieces were cut.
class TByteHasher {
 public:
  TByteHasher();
  // Adds the next bytes.
  void Add(std::span<const uint8_t> bytes);
  // The hash of everything added so far; more may be added afterwards.
  uint64_t Value() const;

 private:
  static constexpr size_t kBlock = 64;
  uint64_t lanes_[4];
  uint8_t pending_[kBlock];
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

// The hash of bytes in one piece.
uint64_t HashBytes(std::span<const uint8_t> bytes);

}  // namespace vorbelle
