#include "image/image_bytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace vorbelle {

namespace {

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Maps length bytes (a multiple of the page size) starting on a huge-page
// boundary, so every whole huge page of the block can be one; nullptr when
// there is no memory.
uint8_t* MapAligned(size_t length) {
  const size_t slack = HugePageSize - size_t(::sysconf(_SC_PAGESIZE));
  if (length > SIZE_MAX - slack) return nullptr;
  void* area = ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  auto* start = static_cast<uint8_t*>(area);
  auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(start), HugePageSize));
  // What lies before and after the aligned block goes back at once.
  if (aligned > start) ::munmap(start, size_t(aligned - start));
  const size_t after = slack - size_t(aligned - start);
  if (after > 0) ::munmap(aligned + length, after);
  // Only a hint: without transparent huge pages the block simply uses small ones.
  ::madvise(aligned, length, MADV_HUGEPAGE);
  return aligned;
}

}  // namespace

std::optional<ImageBytes> ImageBytes::Allocate(size_t size) {
  ImageBytes block;
  if (size == 0) return block;
  if (size >= HugePageSize) {
    const size_t length = RoundUp(size, size_t(::sysconf(_SC_PAGESIZE)));
    block.bytes_ = MapAligned(length);
    block.mapped_ = length;
  } else {
    block.bytes_ = new (std::nothrow) uint8_t[size];  // default-initialised: not zero-filled
  }
  if (!block.bytes_) return std::nullopt;
  block.size_ = size;
  return block;
}

ImageBytes::ImageBytes(ImageBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ImageBytes& ImageBytes::operator=(ImageBytes&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

ImageBytes::~ImageBytes() { Release(); }

void ImageBytes::Release() {
  if (mapped_ > 0) ::munmap(bytes_, mapped_);
  else delete[] bytes_;
  bytes_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

bool operator==(const ImageBytes& a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace vorbelle
