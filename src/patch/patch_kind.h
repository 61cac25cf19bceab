#pragma once
// The two kinds of patch, told apart by a file's name when one is written and
// by its first bytes when one is read.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "patch/patch_result.h"

namespace vorbelle {

enum class PatchKind { Ips, Bps };

// The kind a patch file of this name is written as: .ips or .bps, any case.
std::optional<PatchKind> PatchKindOfName(std::string_view path);

// The kind a patch's bytes are, by its mark; nothing for other bytes.
std::optional<PatchKind> PatchKindOfBytes(std::span<const uint8_t> patch);

// The patch of that kind that turns original into modified.
PatchResult MakePatch(std::span<const uint8_t> original, std::span<const uint8_t> modified,
                      PatchKind kind);

// The file a patch of either kind makes of original; NotAPatch for bytes of neither kind.
PatchResult ApplyPatch(std::span<const uint8_t> patch, std::span<const uint8_t> original);

}  // namespace vorbelle
