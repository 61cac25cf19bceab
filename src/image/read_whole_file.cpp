#include "image/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "image/unique_fd.h"

namespace vorbelle {

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result{ReadResult::Status::CannotOpen, {}};
  // O_NONBLOCK: opening a pipe must not wait for a writer. Regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return result;
  struct stat st {};
  // Directories open for reading on POSIX, and devices or pipes have no size
  // to read up to: only regular files are images.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  if (st.st_size > MaxImageFileSize) {
    result.status = ReadResult::Status::TooLarge;
    return result;
  }
  // Not zero-filled first: read() writes every byte, and a failed read drops them all.
  std::optional<ImageBytes> block = ImageBytes::Allocate(size_t(st.st_size));
  if (!block) {
    result.status = ReadResult::Status::NoMemory;
    return result;
  }
  result.bytes = std::move(*block);
  // Reads exactly the size seen at opening: bytes appended meanwhile are not
  // taken, and a file that shrank is a failed read.
  size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = ::read(fd.Get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.bytes = {};
      return result;
    }
    done += size_t(n);
  }
  result.status = ReadResult::Status::Ok;
  return result;
}

}  // namespace vorbelle
