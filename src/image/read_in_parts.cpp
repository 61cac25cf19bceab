#include "image/read_in_parts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>

#include "image/image_bytes.h"
#include "image/work_parts.h"

namespace vorbelle {

namespace {

// Below this a part is not worth a thread.
constexpr size_t MinPartBytes = size_t{8} << 20;

// Reads part from fd at offset with pread(), which leaves the file position
// alone, so the parts do not disturb one another.
int ReadAt(int fd, std::span<uint8_t> part, size_t offset) {
  size_t done = 0;
  while (done < part.size()) {
    const ssize_t n = ::pread(fd, part.data() + done, part.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank while it was read has no errno of its own.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += size_t(n);
  }
  return 0;
}

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

TPartsRead::TPartsRead(int fd, std::span<uint8_t> bytes) : fd_(fd), bytes_(bytes) {
  const size_t parts = WorkParts(bytes.size(), MinPartBytes);
  // Parts start on huge-page boundaries, so no two threads fault in the same huge page.
  partBytes_ = RoundUp(RoundUp(bytes.size(), parts) / parts, HugePageSize);
  results_.assign(parts, 0);
  if (parts == 1) {
    ReadPart(0);
    return;
  }
  for (size_t i = 0; i < parts; ++i) {
    try {
      threads_.emplace_back(&TPartsRead::ReadPart, this, i);
    } catch (const std::system_error&) {
      ReadPart(i);  // no thread to be had: the part is read here
    }
  }
}

TPartsRead::~TPartsRead() { Wait(); }

void TPartsRead::ReadPart(size_t i) {
  const size_t offset = std::min(bytes_.size(), i * partBytes_);
  results_[i] = ReadAt(fd_, bytes_.subspan(offset, std::min(partBytes_, bytes_.size() - offset)), offset);
}

int TPartsRead::Wait() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  for (const int result : results_)
    if (result != 0) return result;
  return 0;
}

}  // namespace vorbelle
