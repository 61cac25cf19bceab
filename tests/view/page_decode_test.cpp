#include "view/page_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/codec_test_support.h"
#include "codec/decode.h"

namespace vorbelle {
namespace {

using test::BitsOf;
using test::MakeTileBitmap;

constexpr uint8_t kSentinel = 0xEE;  // no format decodes to it

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

// The page as the decoder sees it when the image is followed by zeros forever.
std::vector<uint8_t> ExpectedPage(const std::vector<uint8_t>& image, int64_t offset,
                                  TTileFormat f, int32_t cols, int32_t rows) {
  TTileBitmap page = MakeTileBitmap(cols, rows, f);
  page.DecodeCols = cols;
  page.DecodeRows = rows;
  std::vector<uint8_t> padded(size_t(DecodeSpan(page)), 0);
  for (size_t i = 0; i < padded.size() && int64_t(i) + offset < int64_t(image.size()); ++i)
    padded[i] = image[size_t(offset) + i];
  DecodeTiles(padded.data(), page);
  return BitsOf(page);
}

class DecodeImagePageTest : public testing::TestWithParam<TTileFormat> {};

// Pages inside, across and beyond the end of images exactly as long as their
// bytes, so that any read past the end fails under ASan.
TEST_P(DecodeImagePageTest, ShowsTheImageAndZerosPastItsEnd) {
  const TTileFormat f = GetParam();
  const int32_t cols = 9, rows = 8;
  const int64_t page = int64_t(cols) * rows * FormatInfo(f).BytesPerTile;
  const struct {
    int64_t size;
    int64_t offset;
  } cases[] = {
      {page, 0},              // exactly one page
      {page + 7, 7},          // the last page of an image, on no tile boundary
      {3 * page, page + 1},   // a page in the middle
      {page - 1, 0},          // one byte short: the last pixel row's byte is zero
      {5, 0},                 // part of the first tile
      {page, 3},              // runs three bytes past the end
      {page, page},           // starts at the end
      {page, 2 * page + 5},   // starts beyond the end
      {0, 0},                 // an empty image
  };
  std::vector<uint8_t> scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatInfo(f).Name << " size " << c.size << " offset "
                                    << c.offset);
    const std::vector<uint8_t> image = RandomBytes(size_t(c.size), uint32_t(c.size + c.offset));
    TTileBitmap bitmap = MakeTileBitmap(cols, rows, f);
    bitmap.DecodeCols = cols;
    bitmap.DecodeRows = rows;
    std::memset(bitmap.Bits, kSentinel, size_t(bitmap.ImageSize));
    DecodeImagePage(image, c.offset, bitmap, scratch);
    EXPECT_EQ(BitsOf(bitmap), ExpectedPage(image, c.offset, f, cols, rows));
    if (c.offset >= c.size)
      EXPECT_EQ(BitsOf(bitmap), std::vector<uint8_t>(size_t(bitmap.ImageSize), 0));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DecodeImagePageTest, testing::ValuesIn(test::AllFormats),
                         [](const auto& info) { return std::string(FormatInfo(info.param).Name); });

TEST(DecodeImagePage, PagingPastTheEndReusesTheScratchBuffer) {
  const std::vector<uint8_t> image = RandomBytes(1000, 1);
  TTileBitmap bitmap = MakeTileBitmap(16, 16, tfSNES);
  bitmap.DecodeCols = bitmap.DecodeRows = 16;
  std::vector<uint8_t> scratch;
  DecodeImagePage(image, 0, bitmap, scratch);
  const uint8_t* buffer = scratch.data();
  ASSERT_NE(buffer, nullptr);
  for (const int64_t offset : {1, 500, 999, 1000, 4000}) {
    DecodeImagePage(image, offset, bitmap, scratch);
    EXPECT_EQ(scratch.data(), buffer) << "offset " << offset;
  }
}

TEST(DecodeImagePage, LeavesTheBitmapAloneWhenTheBlockDoesNotFit) {
  const std::vector<uint8_t> image = RandomBytes(64 * 64 * 32, 2);
  std::vector<uint8_t> scratch;
  TTileBitmap bitmap = MakeTileBitmap(8, 8, tfGBA);
  std::memset(bitmap.Bits, kSentinel, size_t(bitmap.ImageSize));
  const struct {
    int32_t cols, rows, destCol, destRow;
  } cases[] = {{9, 8, 0, 0}, {8, 9, 0, 0}, {8, 8, 1, 0}, {8, 8, 0, 1}, {2, 2, -1, 0}};
  for (const auto& c : cases) {
    bitmap.DecodeCols = c.cols;
    bitmap.DecodeRows = c.rows;
    bitmap.DestCol = c.destCol;
    bitmap.DestRow = c.destRow;
    DecodeImagePage(image, 0, bitmap, scratch);
    EXPECT_EQ(BitsOf(bitmap), std::vector<uint8_t>(size_t(bitmap.ImageSize), kSentinel))
        << c.cols << "x" << c.rows << " at " << c.destCol << "," << c.destRow;
  }
}

}  // namespace
}  // namespace vorbelle
