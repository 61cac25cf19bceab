#pragma once
// The checksum fixes that saving applies to Game Boy and Game Boy Advance images.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorbelle {

// Rewrites the Game Boy global checksum at 0x14E-0x14F (big-endian); images
// shorter than 0x150 bytes are left alone. The header checksum at 0x14D is not touched.
void FixGameBoyChecksum(std::span<uint8_t> image);

// Rewrites the Game Boy Advance header complement at 0xBD and then the 16-bit
// sum of the whole image at 0xBE-0xBF (little-endian); images shorter than 0xC0 are left alone.
void FixGbaChecksum(std::span<uint8_t> image);

// The stored bytes [First, First + Count) that a fix may rewrite.
struct HeaderFixBytes {
  size_t First = 0;
  size_t Count = 0;
};

// The bytes the fix of an upper-cased extension writes; none (Count 0) for an
// extension that has no fix.
HeaderFixBytes HeaderFixBytesOf(std::string_view upperExt);

// The stored bytes a fix gives an image, worked out without writing.
struct HeaderFix {
  HeaderFixBytes Where;
  uint8_t Bytes[3] = {};
};

// The fix of the upper-cased extension when it would change a byte of the
// image (read, not written); nothing when it would not, or has none.
std::optional<HeaderFix> HeaderFixFor(std::string_view upperExt, std::span<const uint8_t> image);
// Writes a fix's stored bytes into the image it was worked out for.
void StoreHeaderFix(const HeaderFix& fix, std::span<uint8_t> image);

// Whether the fix of the upper-cased extension would change a byte of the image.
bool HeaderFixChanges(std::string_view upperExt, std::span<const uint8_t> image);

// Applies the fix that the upper-cased extension at opening selects (".GB",
// ".GBC", ".GBA"); any other extension, or none, changes nothing. True when
// a byte of the image changed (only HeaderFixBytesOf's can).
bool ApplyHeaderFix(std::string_view upperExt, std::span<uint8_t> image);

}  // namespace vorbelle
