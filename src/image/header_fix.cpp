#include "image/header_fix.h"

#include <algorithm>

namespace vorbelle {
namespace {

constexpr HeaderFixBytes kGameBoyWord{0x14E, 2};
constexpr HeaderFixBytes kGbaBytes{0xBD, 3};

// A fix whose Where.Count is 0: the image is too short for it.
HeaderFix GameBoyFix(std::span<const uint8_t> image) {
  if (image.size() < 0x150) return {};
  // The cartridge sums whole 32 KiB banks only, and never more than 0x0FFF8000 bytes.
  const size_t summed = image.size() & size_t{0x0FFF8000};
  uint16_t sum = 0;
  for (size_t i = 0; i < summed; ++i) sum = uint16_t(sum + image[i]);
  // The stored word is not part of its own sum; its old bytes go out even when
  // they lie outside the summed banks.
  sum = uint16_t(sum - image[0x14E] - image[0x14F]);
  return {kGameBoyWord, {uint8_t(sum >> 8), uint8_t(sum)}};
}

HeaderFix GbaFix(std::span<const uint8_t> image) {
  if (image.size() < 0xC0) return {};
  uint8_t header = 0;
  for (size_t i = 0xA0; i <= 0xBC; ++i) header = uint8_t(header + image[i]);
  const uint8_t complement = uint8_t((header ^ 0xFF) + 0xE8);
  // Summed after the complement, so the new 0xBD counts; the stored word is not part of its own sum.
  uint16_t sum = 0;
  for (const uint8_t b : image) sum = uint16_t(sum + b);
  sum = uint16_t(sum - image[0xBD] + complement - image[0xBE] - image[0xBF]);
  return {kGbaBytes, {complement, uint8_t(sum), uint8_t(sum >> 8)}};
}

HeaderFix FixOf(std::string_view upperExt, std::span<const uint8_t> image) {
  const HeaderFixBytes where = HeaderFixBytesOf(upperExt);
  if (where.Count == 0) return {};
  return where.First == kGbaBytes.First ? GbaFix(image) : GameBoyFix(image);
}

bool Differs(const HeaderFix& fixed, std::span<const uint8_t> image) {
  return fixed.Where.Count > 0 &&
         !std::equal(fixed.Bytes, fixed.Bytes + fixed.Where.Count, image.begin() + ptrdiff_t(fixed.Where.First));
}

}  // namespace

void StoreHeaderFix(const HeaderFix& fix, std::span<uint8_t> image) {
  std::copy_n(fix.Bytes, fix.Where.Count, image.begin() + ptrdiff_t(fix.Where.First));
}

void FixGameBoyChecksum(std::span<uint8_t> image) { StoreHeaderFix(GameBoyFix(image), image); }

void FixGbaChecksum(std::span<uint8_t> image) { StoreHeaderFix(GbaFix(image), image); }

HeaderFixBytes HeaderFixBytesOf(std::string_view upperExt) {
  if (upperExt == ".GB" || upperExt == ".GBC") return kGameBoyWord;
  if (upperExt == ".GBA") return kGbaBytes;
  return {};
}

std::optional<HeaderFix> HeaderFixFor(std::string_view upperExt, std::span<const uint8_t> image) {
  // Each fix writes only its stored bytes: those tell whether anything changes.
  const HeaderFix fix = FixOf(upperExt, image);
  if (!Differs(fix, image)) return std::nullopt;
  return fix;
}

bool HeaderFixChanges(std::string_view upperExt, std::span<const uint8_t> image) {
  return HeaderFixFor(upperExt, image).has_value();
}

bool ApplyHeaderFix(std::string_view upperExt, std::span<uint8_t> image) {
  const std::optional<HeaderFix> fix = HeaderFixFor(upperExt, image);
  if (fix) StoreHeaderFix(*fix, image);
  return fix.has_value();
}

}  // namespace vorbelle
