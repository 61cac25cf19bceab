/*
 * Walks the chunks once from the signature to IEND, copying the listed types whole and stepping
 * over the others by their length. Checksums are copied without being verified.
 */
#include "picture/png_chunks.h"

#include <cstring>

namespace vorbelle {

namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool Kept(const uint8_t* type) {
  for (const char* kept : {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"})
    if (std::memcmp(type, kept, 4) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::vector<uint8_t>> PngPixelChunks(std::span<const uint8_t> png) {
  if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
    return std::nullopt;
  std::vector<uint8_t> kept(png.begin(), png.begin() + sizeof kSignature);
  size_t at = sizeof kSignature;
  while (at < png.size()) {
    // Length, type, data, checksum.
    if (png.size() - at < 12) return std::nullopt;
    const uint64_t length = Big32(png.data() + at);
    // At least 12 bytes are left here, so the subtraction cannot wrap: with 20 left, a length of 8
    // passes and 9 is refused.
    if (length > png.size() - at - 12) return std::nullopt;
    const uint8_t* type = png.data() + at + 4;
    const size_t whole = size_t(length) + 12;
    if (Kept(type)) kept.insert(kept.end(), png.begin() + ptrdiff_t(at), png.begin() + ptrdiff_t(at + whole));
    at += whole;
    // Bytes after IEND are dropped.
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  return kept;
}

}  // namespace vorbelle
