/*
 * Translates tile formats to short names and back through one table, which also yields the
 * printable list.
 */
#include "batch/format_names.h"

#include <array>
#include <string>

#include "image/file_name.h"

namespace vorbelle {
namespace {

// Indexed by the TTileFormat value, so the order must follow that enum.
constexpr std::array<const char*, TileFormatCount> kNames = {
    "1bpp", "nes", "gb", "vb", "ngpc", "snes3", "snes", "sms", "genesis", "gba"};

}  // namespace

const char* ShortFormatName(TTileFormat f) { return kNames[f]; }

std::optional<TTileFormat> FormatOfShortName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (int f = 0; f < TileFormatCount; ++f)
    if (upper == UpperAscii(kNames[size_t(f)])) return TTileFormat(f);
  return std::nullopt;
}

const char* ShortFormatNameList() {
  // Static, so the returned pointer stays valid after the call.
  static const std::string list = [] {
    std::string joined;
    for (const char* name : kNames) joined += (joined.empty() ? "" : ", ") + std::string(name);
    return joined;
  }();
  return list.c_str();
}

}  // namespace vorbelle
