/*
 * Chooses between the IPS and BPS code. Making a patch takes the kind from the caller; applying
 * one reads it from the patch's first bytes, so a file's name plays no part there. Results and
 * errors of the chosen side are returned unchanged.
 */
#include "patch/patch_kind.h"

#include <algorithm>

#include "image/file_name.h"
#include "patch/bps_patch.h"
#include "patch/ips_patch.h"

namespace vorbelle {

std::optional<PatchKind> PatchKindOfName(std::string_view path) {
  const std::string ext = UpperAscii(ExtensionOf(path));
  if (ext == ".IPS") return PatchKind::Ips;
  if (ext == ".BPS") return PatchKind::Bps;
  return std::nullopt;
}

std::optional<PatchKind> PatchKindOfBytes(std::span<const uint8_t> patch) {
  const auto startsWith = [patch](std::string_view mark) {
    // The size test comes first: std::equal would read past the end of a patch shorter than the
    // mark.
    return patch.size() >= mark.size() && std::equal(mark.begin(), mark.end(), patch.begin());
  };
  if (startsWith("PATCH")) return PatchKind::Ips;
  if (startsWith("BPS1")) return PatchKind::Bps;
  return std::nullopt;
}

PatchResult MakePatch(std::span<const uint8_t> original, std::span<const uint8_t> modified,
                      PatchKind kind) {
  return kind == PatchKind::Ips ? MakeIpsPatch(original, modified)
                                : MakeBpsPatch(original, modified);
}

PatchResult ApplyPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original) {
  const std::optional<PatchKind> kind = PatchKindOfBytes(patch);
  if (!kind) return {PatchError::NotAPatch, {}};
  // Both calls leave largestResult at its default, MaxImageFileSize.
  return *kind == PatchKind::Ips ? ApplyIpsPatch(patch, original) : ApplyBpsPatch(patch, original);
}

}  // namespace vorbelle
