#pragma once
// The reasons the picture readers give, in the program's words.

#include <cstdint>
#include <string>

#include "picture/picture_read.h"

namespace vorbelle {

inline constexpr const char* kUnknownPictureFormat = "άγνωστη μορφή εικόνας";
inline constexpr const char* kPictureEndsEarly = "το αρχείο τελειώνει πριν από τα pixels της εικόνας";
inline constexpr const char* kPictureDataInvalid = "τα δεδομένα της εικόνας είναι άκυρα";

// A refusal with its reason.
inline PictureReadResult PictureFailed(std::string reason) {
  return {PictureReadResult::Status::Failed, {}, std::move(reason)};
}

// A picture whose header declares more than the caller takes.
inline PictureReadResult PictureTooLarge(int64_t width, int64_t height) {
  return {PictureReadResult::Status::TooLarge, {}, {}, width, height};
}

}  // namespace vorbelle
