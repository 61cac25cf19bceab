/*
 * Feeds a whole span to zlib's crc32_z, whose length is size_t.
 */
#include "patch/crc32.h"

#include <zlib.h>

namespace vorbelle {

uint32_t Crc32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

}  // namespace vorbelle
