#pragma once
// ImageBytes: one block of bytes that never moves while it lives, such as an
// image read whole. Its memory is not zero-filled first: whoever allocates it
// writes every byte.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vorbelle {

class ImageBytes {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  ImageBytes() = default;  // empty
  ImageBytes(ImageBytes&& other) noexcept;
  ImageBytes& operator=(ImageBytes&& other) noexcept;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  ~ImageBytes();

  // A block of size bytes with unspecified contents, or nothing when there is
  // no memory for it. Blocks of a huge page or more are mapped on their own,
  // aligned and advised to use huge pages: fewer page faults when it is filled.
  static std::optional<ImageBytes> Allocate(size_t size);

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return bytes_; }
  uint8_t* end() { return bytes_ + size_; }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + size_; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_[i]; }

  friend bool operator==(const ImageBytes& a, std::span<const uint8_t> b);

 private:
  void Release();

  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // length of the mapping behind bytes_; 0 when it came from new[]
};

// The transparent huge page of x86-64 (and of 64-bit ARM with 4 KiB pages);
// where huge pages differ, aligning to it only costs a little address space.
inline constexpr size_t HugePageSize = size_t{2} << 20;

}  // namespace vorbelle
