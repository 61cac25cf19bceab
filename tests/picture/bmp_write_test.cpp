/*
 * Pins down, byte by byte and without a picture reader, the 8-bit bitmaps that WriteBmp8 returns.
 * Numbered builds pictures with known pixels and colours, and U16 and U32 put the file's
 * low-byte-first numbers back together. The tests take the header and colour table first, then the
 * order and padding of the rows, then the pictures that must give no bytes.
 */
#include "picture/bmp_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorbelle {
namespace {

// Low byte first: B6 04 00 00 reads as 0x4B6, or 1206. The position is not checked, so the file's
// size has to be asserted before a field is read.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A picture whose every pixel says where it is: row y, column x holds 16y + x
// (low byte), and whose colours are all different.
IndexedPicture Numbered(int32_t width, int32_t height) {
  IndexedPicture p;
  p.Width = width;
  p.Height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) p.Pixels.push_back(uint8_t(16 * y + x));
  // Blue alone tells the entries apart, as red wraps: entry 40 is blue 40, green 215, red 280 -
  // 256 = 24.
  for (size_t i = 0; i < 256; ++i)
    p.Colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  return p;
}

TEST(WriteBmp8, EveryHeaderFieldOfABlockOfTwoTiles) {
  const std::vector<uint8_t> file = WriteBmp8(Numbered(16, 8));
  // An ASSERT, since the unchecked reads below need the whole file; the 1078 are 14 + 40 bytes of
  // headers and 256 colours of 4 bytes.
  ASSERT_EQ(file.size(), 1206u);  // 1078 + 16 x 8
  struct Field {
    size_t at;
    int size;
    uint32_t value;
  };
  const Field fields[] = {
      {0, 2, 0x4D42},  // "BM"
      {2, 4, 1206},    // bfSize
      {6, 2, 0},       {8, 2, 0},
      {10, 4, 1078},   // bfOffBits
      {14, 4, 40},     // biSize
      {18, 4, 16},     // biWidth
      {22, 4, 8},      // biHeight, positive: bottom-up
      {26, 2, 1},      // biPlanes
      {28, 2, 8},      // biBitCount
      {30, 4, 0},      // BI_RGB
      {34, 4, 0},      // biSizeImage
      {38, 4, 0},      {42, 4, 0},  // resolutions
      {46, 4, 0},      // biClrUsed: all 256
      {50, 4, 0},      // biClrImportant
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.at);
    EXPECT_EQ(f.size == 2 ? U16(file, f.at) : U32(file, f.at), f.value);
  }
  // The colour table: blue, green, red, then a zero.
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file[54 + 4 * i], uint8_t(i));
    EXPECT_EQ(file[55 + 4 * i], uint8_t(255 - i));
    EXPECT_EQ(file[56 + 4 * i], uint8_t(i * 7));
    EXPECT_EQ(file[57 + 4 * i], 0);
  }
}

TEST(WriteBmp8, RowsGoBottomUpAndArePaddedToFourBytes) {
  struct Case {
    int32_t width, height;
    uint32_t stride;
  };
  // The stride is the width rounded up to a multiple of 4, so 5 gives 8 and 16 stays 16.
  for (const Case c : {Case{16, 8, 16}, Case{8, 3, 8}, Case{3, 2, 4}, Case{5, 4, 8}, Case{1, 1, 4}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const IndexedPicture picture = Numbered(c.width, c.height);
    const std::vector<uint8_t> file = WriteBmp8(picture);
    ASSERT_EQ(file.size(), 1078u + c.stride * uint32_t(c.height));
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 18), uint32_t(c.width));
    EXPECT_EQ(U32(file, 22), uint32_t(c.height));
    for (int32_t n = 0; n < c.height; ++n) {
      // Stored row n is picture row height - 1 - n.
      const size_t row = 1078 + size_t(n) * c.stride;
      // For 3 x 2 pixels, offset 1078 would hold 16, 17, 18 and a zero, and offset 1082 would hold
      // 0, 1, 2 and a zero.
      for (int32_t x = 0; x < c.width; ++x)
        EXPECT_EQ(file[row + size_t(x)], picture.At(x, c.height - 1 - n)) << n << ", " << x;
      for (uint32_t pad = uint32_t(c.width); pad < c.stride; ++pad) EXPECT_EQ(file[row + pad], 0);
    }
  }
}

TEST(WriteBmp8, NothingForAPictureWithoutPixels) {
  IndexedPicture none;
  EXPECT_TRUE(WriteBmp8(none).empty());
  // Its 8 pixels stay in the buffer, so only the height tells that there is nothing to write.
  IndexedPicture noRows = Numbered(8, 1);
  noRows.Height = 0;
  EXPECT_TRUE(WriteBmp8(noRows).empty());
  // 15 bytes for 16 pixels.
  IndexedPicture shortBuffer = Numbered(8, 2);
  shortBuffer.Pixels.pop_back();
  EXPECT_TRUE(WriteBmp8(shortBuffer).empty());
  IndexedPicture negative = Numbered(8, 2);
  negative.Width = -8;
  EXPECT_TRUE(WriteBmp8(negative).empty());
}

}  // namespace
}  // namespace vorbelle
