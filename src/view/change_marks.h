#pragma once
// TChangeMarks: an image's bytes as its file was last opened or saved, and
// which of the bytes now differ from them. The difference is kept per block
// of bytes and counted again only where a write reached, so no write costs a
// comparison of the whole image; the count, the next and previous differing
// byte and whether a tile differs are answered from the blocks.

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

  // Takes a copy of bytes as the file's: nothing differs. False, with the
  // old baseline kept, when there is no memory for the copy.
  bool Reset(std::span<const uint8_t> bytes);
  // The file's bytes as last opened or saved.
  std::span<const uint8_t> Baseline() const { return {baseline_.data(), baseline_.size()}; }
  int64_t Size() const { return int64_t(baseline_.size()); }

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

  ImageBytes baseline_;
  std::vector<uint16_t> blocks_;  // differing bytes of each block
  int64_t differing_ = 0;
};

}  // namespace vorbelle
