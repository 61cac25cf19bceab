/*
 * Builds the Greek sentences that say why a picture is refused, joining two shared pieces, the
 * quoted name and the bracketed size, with the wording of each case. The name goes in unchanged.
 */
#include "picture/picture_refusal.h"

namespace vorbelle {
namespace {

std::string Named(std::string_view name) { return "η εικόνα '" + std::string(name) + "'"; }

// 640 and 480 give "(640 × 480 pixels)"; callers add the space before it.
std::string Size(int64_t width, int64_t height) {
  return "(" + std::to_string(width) + " × " + std::to_string(height) + " pixels)";
}

}  // namespace

std::string PictureWithoutPixelsText(std::string_view name) { return Named(name) + " δεν έχει pixels"; }

std::string PictureWithoutTilesText(std::string_view name, int64_t width, int64_t height) {
  return Named(name) + " " + Size(width, height) + " δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8";
}

std::string PictureTooLargeText(std::string_view name, int64_t width, int64_t height, int64_t most) {
  return Named(name) + " είναι πολύ μεγάλη " + Size(width, height) + ". Μπορεί να έχει έως " +
         std::to_string(most) + " pixels";
}

}  // namespace vorbelle
