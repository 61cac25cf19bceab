#include "image/read_whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <span>
#include <utility>

#include "image/read_in_parts.h"
#include "image/save_file.h"
#include "image/system_error.h"

namespace vorbelle {

namespace {

ReadResult Failure(ReadResult::Status status, int err) { return {status, {}, SystemErrorText(err)}; }

}  // namespace

TFileReading::TFileReading(const std::string& path, int64_t maxSize, uint64_t count)
    : result_{ReadResult::Status::Ok, {}, {}} {
  constexpr ReadResult::Status CannotOpen = ReadResult::Status::CannotOpen;
  // O_NONBLOCK: opening a pipe must not wait for a writer. Regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) {
    result_ = Failure(CannotOpen, errno);
    return;
  }
  timespec statTakenAt{};
  ::clock_gettime(CLOCK_REALTIME, &statTakenAt);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    result_ = Failure(CannotOpen, errno);
    return;
  }
  // Directories open for reading on POSIX, and devices or pipes have no size
  // to read up to: only regular files are read.
  if (S_ISDIR(st.st_mode)) result_ = Failure(CannotOpen, EISDIR);
  else if (!S_ISREG(st.st_mode)) result_ = Failure(CannotOpen, ErrNotRegularFile);
  else if (st.st_size > maxSize) result_ = Failure(ReadResult::Status::TooLarge, EFBIG);
  if (result_.status != ReadResult::Status::Ok) return;
  const uint64_t size = std::min<uint64_t>(uint64_t(st.st_size), count);
  // Not zero-filled first: the read writes every byte, and a failed read drops them all.
  std::optional<ImageBytes> block = ImageBytes::Allocate(size_t(size));
  if (!block) {
    result_ = Failure(ReadResult::Status::NoMemory, ENOMEM);
    return;
  }
  result_ = ReadResult{ReadResult::Status::Ok, std::move(*block), {}, st, statTakenAt};
  fd_ = std::move(fd);
  // Reads exactly the size seen at opening: bytes appended meanwhile are not
  // taken, and a file that shrank is a failed read.
  parts_ = std::make_unique<TPartsRead>(fd_.Get(), std::span(result_.bytes.data(), result_.bytes.size()));
}

TFileReading::~TFileReading() = default;

ReadResult TFileReading::Take() {
  if (parts_) {
    const int err = parts_->Wait();
    parts_.reset();
    fd_.Reset();
    if (err != 0) result_ = Failure(ReadResult::Status::CannotOpen, err);
  }
  return std::move(result_);
}

ReadResult ReadWholeFile(const std::string& path, int64_t maxSize) { return TFileReading(path, maxSize).Take(); }

ReadResult ReadFileStart(const std::string& path, size_t count) {
  return TFileReading(path, INT64_MAX, count).Take();
}

}  // namespace vorbelle
