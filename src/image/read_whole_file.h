#pragma once
// Reading a whole file into memory.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "image/image_bytes.h"

namespace vorbelle {

// The largest file that can be an image: its size is held in an int32.
inline constexpr int64_t MaxImageFileSize = 2147483647;

struct ReadResult {
  enum class Status {
    Ok,
    CannotOpen,  // missing, no access, not a regular file, or it shrank while read
    NoMemory,    // no room for its bytes
    TooLarge,    // more than MaxImageFileSize bytes
  } status;
  ImageBytes bytes;   // the whole file when status is Ok, otherwise empty
  std::string error;  // why it failed, in the program's words (SystemErrorText); empty when Ok
  // What the file was when its bytes were read, and the clock just before that
  // was looked at: together with the bytes, a fingerprint of the file.
  struct stat stat {};
  timespec statTakenAt{};
};

// Reads the regular file at path whole; never more bytes than its size when opened.
ReadResult ReadWholeFile(const std::string& path);

}  // namespace vorbelle
