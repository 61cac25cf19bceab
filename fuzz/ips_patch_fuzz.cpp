// Applies arbitrary bytes as an IPS patch, and makes and applies patches of
// them: a hostile patch is refused or applied, never read or written past;
// a patch the writer makes always gives back the file it was made from.
//
// Input: as patch_fuzz_input.h says. The patch is applied once as it is and
// once after the mark, so that most inputs reach the records. Results are
// taken up to 1 MiB, so that no input costs much.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "patch/ips_patch.h"
#include "patch_fuzz_input.h"

namespace {

using namespace vorbelle;

constexpr uint64_t kLargest = 1 << 20;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The writer's patch of original and modified applies back to modified.
void RoundTrip(const std::vector<uint8_t>& original, const std::vector<uint8_t>& modified) {
  const PatchResult made = MakeIpsPatch(original, modified);
  if (made.Error != PatchError::None) {
    // Only a change past the 24-bit offsets, or a cut size past them, is refused.
    Check(made.Error == PatchError::IpsChangePastLimit ||
          made.Error == PatchError::IpsSizePastLimit);
    Check(std::max(original.size(), modified.size()) > size_t(IpsOffsetLimit));
    return;
  }
  const PatchResult applied = ApplyIpsPatch(made.Bytes, original);
  Check(applied.Error == PatchError::None);
  Check(applied.Bytes == modified);
}

void Apply(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& original) {
  const PatchResult applied = ApplyIpsPatch(patch, original, kLargest);
  if (applied.Error != PatchError::None) {
    Check(applied.Error == PatchError::NotAPatch || applied.Error == PatchError::Damaged ||
          applied.Error == PatchError::TooLarge);
    Check(applied.Bytes.empty());
    return;
  }
  Check(applied.Bytes.size() <= std::max<size_t>(original.size(), kLargest));
  RoundTrip(original, applied.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [patch, original] = SplitPatchFuzzInput(data, size);
  Apply(patch, original);
  std::vector<uint8_t> marked = {'P', 'A', 'T', 'C', 'H'};
  marked.insert(marked.end(), patch.begin(), patch.end());
  Apply(marked, original);
  RoundTrip(original, patch);
  RoundTrip(patch, original);
  return 0;
}
