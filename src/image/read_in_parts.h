#pragma once
// Reading a large file with a few threads at once: copying out of the page
// cache and faulting in fresh memory both go faster on several cores.

#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace vorbelle {

// A read of bytes.size() bytes of an open file, from its start, into bytes.
// A large file is read in parts on threads of their own while the caller goes
// on; a small one is read on the calling thread before the constructor returns.
// The file and the bytes must outlive it.
class TPartsRead {
 public:
  TPartsRead(int fd, std::span<uint8_t> bytes);
  TPartsRead(const TPartsRead&) = delete;
  TPartsRead& operator=(const TPartsRead&) = delete;
  ~TPartsRead();  // waits for the parts

  // Waits until every part is read: 0 when every byte came; otherwise the
  // errno of the failure, EIO when the file ended first (it shrank while read).
  int Wait();

 private:
  void ReadPart(size_t i);

  int fd_;
  std::span<uint8_t> bytes_;
  size_t partBytes_ = 0;
  std::vector<int> results_;
  std::vector<std::thread> threads_;
};

}  // namespace vorbelle
