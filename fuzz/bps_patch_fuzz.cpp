// Applies arbitrary bytes as a BPS patch, and makes and applies patches of
// them: a hostile patch is refused or applied, never read or written past;
// a patch the writer makes always gives back the file it was made from.
//
// Input: as patch_fuzz_input.h says. The patch is applied once as it is, and
// once sealed: after the mark and the original's size, and before the
// original's CRC-32, a target CRC-32 of 0 and its own CRC-32, so that most
// inputs get past the checksums to the actions. Results are taken up to 1 MiB,
// so that no input costs much.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "patch/bps_patch.h"
#include "patch/crc32.h"
#include "patch_fuzz_input.h"

namespace {

using namespace vorbelle;

constexpr uint64_t kLargest = 1 << 20;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void PutNumber(std::vector<uint8_t>& out, uint64_t v) {
  for (;;) {
    const uint8_t x = v & 0x7F;
    v >>= 7;
    if (v == 0) {
      out.push_back(x | 0x80);
      return;
    }
    out.push_back(x);
    --v;
  }
}

void PutLittle32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void RoundTrip(const std::vector<uint8_t>& original, const std::vector<uint8_t>& modified) {
  const PatchResult made = MakeBpsPatch(original, modified);
  Check(made.Error == PatchError::None);
  const PatchResult applied = ApplyBpsPatch(made.Bytes, original);
  Check(applied.Error == PatchError::None);
  Check(applied.Bytes == modified);
}

void Apply(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& original) {
  const PatchResult applied = ApplyBpsPatch(patch, original, kLargest);
  if (applied.Error != PatchError::None) {
    Check(applied.Bytes.empty());
    return;
  }
  Check(applied.Bytes.size() <= kLargest);
  Check(Crc32(applied.Bytes) ==
        uint32_t(patch[patch.size() - 8] | patch[patch.size() - 7] << 8 |
                 patch[patch.size() - 6] << 16 | uint32_t(patch[patch.size() - 5]) << 24));
  RoundTrip(original, applied.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [patch, original] = SplitPatchFuzzInput(data, size);
  Apply(patch, original);
  std::vector<uint8_t> sealed = {'B', 'P', 'S', '1'};
  PutNumber(sealed, original.size());
  sealed.insert(sealed.end(), patch.begin(), patch.end());
  PutLittle32(sealed, Crc32(original));
  PutLittle32(sealed, 0);
  PutLittle32(sealed, Crc32(sealed));
  Apply(sealed, original);
  RoundTrip(original, patch);
  RoundTrip(patch, original);
  return 0;
}
