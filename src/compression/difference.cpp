// The difference filters (types 0x81 and 0x82): the first 8- or 16-bit unit
// as it is, each later one as its difference from the one before, modulo
// 2^8 or 2^16. Read only: nothing here writes them.

#include <cstdint>

#include "compression/stream_codecs.h"

namespace vorbelle {

template <bool kWrite>
StreamError DecodeDifference(std::span<const uint8_t> stream, int64_t size, int unitBytes,
                             uint8_t* out, int64_t& consumed) {
  if (size % unitBytes != 0) return StreamError::OddSize;
  if (int64_t(stream.size()) - StreamHeaderSize < size) return StreamError::Truncated;
  const uint8_t* const in = stream.data() + StreamHeaderSize;
  if constexpr (kWrite) {
    if (unitBytes == 1) {
      uint8_t sum = 0;
      for (int64_t i = 0; i < size; ++i) out[i] = sum = uint8_t(sum + in[i]);
    } else {
      uint16_t sum = 0;
      for (int64_t i = 0; i < size; i += 2) {
        sum = uint16_t(sum + (in[i] | in[i + 1] << 8));
        out[i] = uint8_t(sum);
        out[i + 1] = uint8_t(sum >> 8);
      }
    }
  }
  consumed = StreamHeaderSize + size;
  return StreamError::None;
}

template StreamError DecodeDifference<true>(std::span<const uint8_t>, int64_t, int, uint8_t*,
                                            int64_t&);
template StreamError DecodeDifference<false>(std::span<const uint8_t>, int64_t, int, uint8_t*,
                                             int64_t&);

}  // namespace vorbelle
