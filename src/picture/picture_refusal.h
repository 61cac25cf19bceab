#pragma once
// Why a picture brings no tiles in, in the same words for the editor and the
// batch tool (UTF-8, no closing full stop).

#include <cstdint>
#include <string>
#include <string_view>

namespace vorbelle {

// "η εικόνα 'NAME' δεν έχει pixels"
std::string PictureWithoutPixelsText(std::string_view name);

// "η εικόνα 'NAME' (W × H pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8"
std::string PictureWithoutTilesText(std::string_view name, int64_t width, int64_t height);

// "η εικόνα 'NAME' είναι πολύ μεγάλη (W × H pixels). Μπορεί να έχει έως MOST pixels"
std::string PictureTooLargeText(std::string_view name, int64_t width, int64_t height, int64_t most);

}  // namespace vorbelle
