#pragma once
// The CRC-32 that patches carry: zlib's, of any number of bytes.

#include <cstdint>
#include <span>

namespace vorbelle {

// The CRC-32 of bytes, as zlib's crc32 gives it.
uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace vorbelle
