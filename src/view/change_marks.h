#pragma once
// TChangeMarks: an image's bytes as its file was last opened or saved, and
// which of the bytes now differ from them. The difference is kept per block
// of bytes and counted again only where a write reached, so no write costs a
// comparison of the whole image; the count, the next and previous differing
// byte and whether a tile differs are answered from the blocks.
//
// Until the first write the image's own bytes are the file's: the copy is
// taken then (Keep, as the road announces the write and before it is made),
// so an image that is only looked at never costs one.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/image_bytes.h"

namespace vorbelle {

class TChangeMarks {
 public:
  // Bytes of a block whose differences are counted as one.
  static constexpr int64_t BlockSize = 256;

  // The image of `size` bytes is as its file: nothing differs, and no copy
  // is kept until Keep.
  void Forget(int64_t size);
  // The image's bytes, about to be written for the first time since Forget,
  // are copied as the file's. False, with the marks lost until the next
  // Forget, when there is no memory for the copy.
  bool Keep(std::span<const uint8_t> now);
  // Forget and Keep at once: bytes are the file's, copied now.
  bool Reset(std::span<const uint8_t> bytes);
  // Whether the copy has been taken, and whether it could not be.
  bool Kept() const { return kept_; }
  bool Lost() const { return lost_; }
  // The file's bytes as last opened or saved, once Kept; empty before.
  std::span<const uint8_t> Baseline() const {
    return kept_ ? std::span<const uint8_t>{baseline_.data(), baseline_.size()} : std::span<const uint8_t>{};
  }
  int64_t Size() const { return size_; }

  // Bytes [begin, end) of the image were written (now is the whole image,
  // as long as the baseline): their blocks are counted again.
  void Written(std::span<const uint8_t> now, int64_t begin, int64_t end);

  // How many bytes differ from the baseline.
  int64_t DifferingBytes() const { return differing_; }
  // Whether a byte of [begin, end) differs.
  bool Differs(std::span<const uint8_t> now, int64_t begin, int64_t end) const;
  // The first differing byte at or after `from`.
  std::optional<int64_t> NextDifference(std::span<const uint8_t> now, int64_t from) const;
  // The last differing byte before `before` that is not before `least`.
  std::optional<int64_t> PreviousDifference(std::span<const uint8_t> now, int64_t before,
                                            int64_t least = 0) const;

 private:
  int64_t BlockEnd(int64_t block) const;

  ImageBytes baseline_;            // kept from one Forget to the next of the same size
  std::vector<uint16_t> blocks_;  // differing bytes of each block
  int64_t differing_ = 0;
  int64_t size_ = 0;
  bool kept_ = false;
  bool lost_ = false;
};

}  // namespace vorbelle
