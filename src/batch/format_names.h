#pragma once
// The short tile format names of the batch tool's command line.

#include <optional>
#include <string_view>

#include "codec/tile_format.h"

namespace vorbelle {

// The name of each format, in TTileFormat order: "1bpp", "nes", "gb", "vb",
// "ngpc", "snes3", "snes", "sms", "genesis", "gba".
const char* ShortFormatName(TTileFormat f);

// The format of a short name, in any letter case; nullopt for any other text.
std::optional<TTileFormat> FormatOfShortName(std::string_view name);

// All the names, comma-separated, in TTileFormat order: for messages and the usage text.
const char* ShortFormatNameList();

}  // namespace vorbelle
