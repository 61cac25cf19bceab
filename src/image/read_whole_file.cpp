#include "image/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "image/system_error.h"
#include "image/unique_fd.h"

namespace vorbelle {

namespace {

ReadResult Failure(ReadResult::Status status, int err) { return {status, {}, SystemErrorText(err)}; }

}  // namespace

ReadResult ReadWholeFile(const std::string& path) {
  constexpr ReadResult::Status CannotOpen = ReadResult::Status::CannotOpen;
  // O_NONBLOCK: opening a pipe must not wait for a writer. Regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return Failure(CannotOpen, errno);
  timespec statTakenAt{};
  ::clock_gettime(CLOCK_REALTIME, &statTakenAt);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Failure(CannotOpen, errno);
  // Directories open for reading on POSIX, and devices or pipes have no size
  // to read up to: only regular files are images.
  if (S_ISDIR(st.st_mode)) return Failure(CannotOpen, EISDIR);
  if (!S_ISREG(st.st_mode)) return Failure(CannotOpen, ENOTSUP);
  if (st.st_size > MaxImageFileSize) return Failure(ReadResult::Status::TooLarge, EFBIG);
  // Not zero-filled first: read() writes every byte, and a failed read drops them all.
  std::optional<ImageBytes> block = ImageBytes::Allocate(size_t(st.st_size));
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

}  // namespace vorbelle
