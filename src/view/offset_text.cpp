#include "view/offset_text.h"

#include <cinttypes>
#include <cstdio>

namespace vorbelle {

std::string OffsetText(int32_t offset, int32_t romSize) {
  // 64-bit, so offset * 100 cannot overflow for any image an int32 can size.
  const int64_t percent = romSize > 0 ? int64_t{offset} * 100 / romSize : 0;
  char text[48];
  std::snprintf(text, sizeof text, "Offset: %08" PRIX32 " (%" PRId64 "%%)", uint32_t(offset),
                percent);
  return text;
}

std::string SizeText(int32_t romSize) { return std::to_string(romSize / 1024) + "K"; }

}  // namespace vorbelle
