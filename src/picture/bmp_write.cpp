#include "picture/bmp_write.h"

#include <cstring>
#include <limits>

namespace vorbelle {
namespace {

void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteBmp8(const IndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0) return {};
  const uint64_t width = uint64_t(picture.Width);
  const uint64_t height = uint64_t(picture.Height);
  if (picture.Pixels.size() != width * height) return {};
  const uint64_t stride = (width + 3) / 4 * 4;
  const uint64_t fileSize = BmpPixelOffset + stride * height;
  if (fileSize > std::numeric_limits<uint32_t>::max()) return {};

  std::vector<uint8_t> file(size_t(fileSize), 0);
  uint8_t* p = file.data();
  // File header.
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, uint32_t(fileSize));
  Put32(p + 10, BmpPixelOffset);  // reserved fields at 6 and 8 stay 0
  // Information header; the size of the pixels, the resolutions and the
  // colour counts stay 0 (all 256 colours).
  Put32(p + 14, 40);
  Put32(p + 18, uint32_t(picture.Width));
  Put32(p + 22, uint32_t(picture.Height));  // positive: the bottom row comes first
  Put16(p + 26, 1);
  Put16(p + 28, 8);
  Put32(p + 30, BI_RGB);
  // Colour table: blue, green, red, reserved 0.
  for (size_t i = 0; i < 256; ++i) {
    uint8_t* entry = p + BmpHeadersSize + 4 * i;
    entry[0] = picture.Colours[i].rgbBlue;
    entry[1] = picture.Colours[i].rgbGreen;
    entry[2] = picture.Colours[i].rgbRed;
  }
  uint8_t* row = p + BmpPixelOffset;
  for (uint64_t y = height; y-- > 0; row += stride)
    std::memcpy(row, picture.Pixels.data() + y * width, size_t(width));
  return file;
}

}  // namespace vorbelle
