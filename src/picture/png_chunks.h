#pragma once
// The chunks of a PNG file that its pixels and colours need.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorbelle {

// The file with only its IHDR, PLTE, tRNS, IDAT and IEND chunks, in their order
// and with their checksums, up to IEND. Text, colour profiles and other
// ancillary chunks change no pixel and no colour index; the reader never sees
// them, nor the memory they would claim. Nothing when `png` has no PNG
// signature or a chunk claims more bytes than the file holds.
std::optional<std::vector<uint8_t>> PngPixelChunks(std::span<const uint8_t> png);

}  // namespace vorbelle
