#pragma once
// The texts of the status bar's size and offset panels.

#include <cstdint>
#include <string>

namespace vorbelle {

// Status panel 1: "Offset: " + at least 8 upper-case hex digits + " (" + percent + "%)".
// The percentage is offset * 100 div romSize in 64-bit; an empty image shows 0%.
std::string OffsetText(int32_t offset, int32_t romSize);

// Status panel 0: the image size in whole KiB followed by "K".
std::string SizeText(int32_t romSize);

}  // namespace vorbelle
