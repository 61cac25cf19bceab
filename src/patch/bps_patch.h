#pragma once
// BPS patches: the sizes of both files, then actions that read the original,
// bytes carried in the patch, or copies of what is already written, and the
// CRC-32s of the original, the result and the patch itself.

#include <cstdint>
#include <span>

#include "image/read_whole_file.h"
#include "patch/patch_result.h"

namespace vorbelle {

// The BPS patch that turns original into modified: unchanged spans read from
// the original, changed bytes carried in the patch, and repeats (runs of one
// byte, of a tile) copied from what is already written. No metadata.
PatchResult MakeBpsPatch(std::span<const uint8_t> original, std::span<const uint8_t> modified);

// The file a BPS patch makes of original. The patch's own CRC-32 is checked
// first, then that original is the file it was made for (size and CRC-32:
// OtherSource), and every action's length and position against both files;
// the result must have the CRC-32 the patch gives. A result larger than
// largestResult bytes is refused before anything is allocated.
PatchResult ApplyBpsPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original,
                          uint64_t largestResult = MaxImageFileSize);

}  // namespace vorbelle
