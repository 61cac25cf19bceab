#include "image/header_fix.h"

#include <algorithm>

namespace vorbelle {

void FixGameBoyChecksum(std::span<uint8_t> image) {
  if (image.size() < 0x150) return;
  // The cartridge sums whole 32 KiB banks only, and never more than 0x0FFF8000 bytes.
  const size_t summed = image.size() & size_t{0x0FFF8000};
  uint16_t sum = 0;
  for (size_t i = 0; i < summed; ++i) sum = uint16_t(sum + image[i]);
  // The stored word is not part of its own sum; its old bytes go out even when
  // they lie outside the summed banks.
  sum = uint16_t(sum - image[0x14E] - image[0x14F]);
  image[0x14E] = uint8_t(sum >> 8);
  image[0x14F] = uint8_t(sum);
}

void FixGbaChecksum(std::span<uint8_t> image) {
  if (image.size() < 0xC0) return;
  uint8_t header = 0;
  for (size_t i = 0xA0; i <= 0xBC; ++i) header = uint8_t(header + image[i]);
  image[0xBD] = uint8_t((header ^ 0xFF) + 0xE8);
  // Summed after the complement, so the new 0xBD counts.
  uint16_t sum = 0;
  for (const uint8_t b : image) sum = uint16_t(sum + b);
  sum = uint16_t(sum - image[0xBE] - image[0xBF]);
  image[0xBE] = uint8_t(sum);
  image[0xBF] = uint8_t(sum >> 8);
}

HeaderFixBytes HeaderFixBytesOf(std::string_view upperExt) {
  if (upperExt == ".GB" || upperExt == ".GBC") return {0x14E, 2};
  if (upperExt == ".GBA") return {0xBD, 3};
  return {};
}

bool ApplyHeaderFix(std::string_view upperExt, std::span<uint8_t> image) {
  // Each fix writes only its stored bytes: those tell whether anything changed.
  const HeaderFixBytes stored = HeaderFixBytesOf(upperExt);
  if (stored.Count == 0 || image.size() < stored.First + stored.Count) return false;
  uint8_t before[3];
  std::copy_n(image.begin() + ptrdiff_t(stored.First), stored.Count, before);
  if (stored.First == 0xBD)
    FixGbaChecksum(image);
  else
    FixGameBoyChecksum(image);
  return !std::equal(before, before + stored.Count, image.begin() + ptrdiff_t(stored.First));
}

}  // namespace vorbelle
