#include "image/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "image/save_file.h"
#include "image/system_error.h"
#include "image/unique_fd.h"

namespace vorbelle {

namespace {

ReadResult Failure(ReadResult::Status status, int err) { return {status, {}, SystemErrorText(err)}; }

// Reads at most count bytes of the regular file at path; one larger than
// maxSize is refused.
ReadResult Read(const std::string& path, int64_t maxSize, uint64_t count) {
  constexpr ReadResult::Status CannotOpen = ReadResult::Status::CannotOpen;
  // O_NONBLOCK: opening a pipe must not wait for a writer. Regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return Failure(CannotOpen, errno);
  timespec statTakenAt{};
  ::clock_gettime(CLOCK_REALTIME, &statTakenAt);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Failure(CannotOpen, errno);
  // Directories open for reading on POSIX, and devices or pipes have no size
  // to read up to: only regular files are read.
  if (S_ISDIR(st.st_mode)) return Failure(CannotOpen, EISDIR);
  if (!S_ISREG(st.st_mode)) return Failure(CannotOpen, ErrNotRegularFile);
  if (st.st_size > maxSize) return Failure(ReadResult::Status::TooLarge, EFBIG);
  const uint64_t size = std::min<uint64_t>(uint64_t(st.st_size), count);
  // Not zero-filled first: read() writes every byte, and a failed read drops them all.
  std::optional<ImageBytes> block = ImageBytes::Allocate(size_t(size));
  if (!block) return Failure(ReadResult::Status::NoMemory, ENOMEM);
  ReadResult result{ReadResult::Status::Ok, std::move(*block), {}, st, statTakenAt};
  // Reads exactly the size seen at opening: bytes appended meanwhile are not
  // taken, and a file that shrank is a failed read.
  size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = ::read(fd.Get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank while it was read has no errno of its own.
    if (n <= 0) return Failure(CannotOpen, n < 0 ? errno : EIO);
    done += size_t(n);
  }
  return result;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path, int64_t maxSize) { return Read(path, maxSize, UINT64_MAX); }

ReadResult ReadFileStart(const std::string& path, size_t count) { return Read(path, INT64_MAX, count); }

}  // namespace vorbelle
