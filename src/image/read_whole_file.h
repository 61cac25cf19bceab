#pragma once
// Reading a whole file, or its start, into memory.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "image/image_bytes.h"
#include "image/unique_fd.h"

namespace vorbelle {

// The largest file that can be an image: its size is held in an int32.
inline constexpr int64_t MaxImageFileSize = 2147483647;

struct ReadResult {
  enum class Status {
    Ok,
    CannotOpen,  // missing, no access, not a regular file, or it shrank while read
    NoMemory,    // no room for its bytes
    TooLarge,    // more bytes than the reader takes
  } status;
  ImageBytes bytes;   // the bytes read when status is Ok, otherwise empty
  std::string error;  // why it failed, in the program's words (SystemErrorText); empty when Ok
  // What the file was when its bytes were read, and the clock just before that
  // was looked at: together with the bytes, a fingerprint of the file.
  struct stat stat {};
  timespec statTakenAt{};
};

class TPartsRead;

// The regular file at path being read whole while the caller goes on with
// other work; never more bytes than its size when opened. Whether it can be
// opened is known before the constructor returns; its bytes, once Take() does.
class TFileReading {
 public:
  // A file of more than maxSize bytes is refused before anything is read;
  // only the first count bytes of a longer one are read.
  explicit TFileReading(const std::string& path, int64_t maxSize = MaxImageFileSize,
                        uint64_t count = UINT64_MAX);
  TFileReading(const TFileReading&) = delete;
  TFileReading& operator=(const TFileReading&) = delete;
  ~TFileReading();  // waits for the read

  // Waits for the read and gives what it came to; once.
  ReadResult Take();

 private:
  ReadResult result_;
  UniqueFd fd_;
  std::unique_ptr<TPartsRead> parts_;
};

// Reads the regular file at path whole; never more bytes than its size when
// opened. A file of more than maxSize bytes is refused before anything is read.
ReadResult ReadWholeFile(const std::string& path, int64_t maxSize = MaxImageFileSize);

// Reads the first count bytes of the regular file at path, or all of it when
// it is shorter: a reader that uses no more than that never reads the rest.
ReadResult ReadFileStart(const std::string& path, size_t count);

}  // namespace vorbelle
