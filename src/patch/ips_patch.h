#pragma once
// IPS patches: records of bytes (or runs of one byte) written at 24-bit
// offsets, an EOF mark, and an optional size to cut the result to.

#include <cstdint>
#include <span>

#include "image/read_whole_file.h"
#include "patch/patch_result.h"

namespace vorbelle {

// The first offset an IPS record cannot name: 16 MiB.
inline constexpr int64_t IpsOffsetLimit = int64_t{1} << 24;

// The IPS patch that turns original into modified: a record for each span of
// changed bytes (a run record where that is shorter), bytes past the
// original's end as growth, and the size after EOF when modified is shorter.
// Refused when a change lies at or past 16 MiB, or the shorter size does not
// fit in 24 bits.
PatchResult MakeIpsPatch(std::span<const uint8_t> original, std::span<const uint8_t> modified);

// The file an IPS patch makes of original. Refused when the patch lacks its
// mark or its EOF, is cut inside a record, has bytes after the size, or would
// lengthen the file with that size; and when a record writes past
// largestResult bytes. IPS carries no checksum: a patch for another file
// applies all the same.
PatchResult ApplyIpsPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original,
                          uint64_t largestResult = MaxImageFileSize);

}  // namespace vorbelle
