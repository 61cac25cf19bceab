/*
 * Pins down the status texts for an offset and an image size: fixed examples check the exact
 * strings, and a sweep over large images reads the percentage back out of the text to check its
 * range and order.
 */
#include "view/offset_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vorbelle {
namespace {

TEST(OffsetText, Examples) {
  const struct {
    int32_t offset, romSize;
    const char* text;
  } cases[] = {
      {0x1234, 32768, "Offset: 00001234 (14%)"},
      {0, 0, "Offset: 00000000 (0%)"},  // an empty image has no percentage: 0
      {0, 1, "Offset: 00000000 (0%)"},
      {0xABCDEF, 0x1000000, "Offset: 00ABCDEF (67%)"},
      {32767, 32768, "Offset: 00007FFF (99%)"},
      {32768, 32768, "Offset: 00008000 (100%)"},
      // offset * 100 passes INT32_MAX from here on
      {21474836, 21474837, "Offset: 0147AE14 (99%)"},
      {21474837, 21474838, "Offset: 0147AE15 (99%)"},
      {0x40000000, INT32_MAX, "Offset: 40000000 (50%)"},
      {INT32_MAX - 1, INT32_MAX, "Offset: 7FFFFFFE (99%)"},
      {INT32_MAX, INT32_MAX, "Offset: 7FFFFFFF (100%)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OffsetText(c.offset, c.romSize), c.text);
  }
}

// The percentage between "(" and "%)".
int Percent(const std::string& text) {
  // For "Offset: 00001234 (14%)" the parenthesis is at 17 and the percent sign at 20, so two
  // characters, "14", are parsed.
  const size_t open = text.find('(');
  return std::stoi(text.substr(open + 1, text.find('%') - open - 1));
}

TEST(OffsetText, PercentageStaysWithinRangeAndRisesForLargeImages) {
  for (const int32_t size : {21474837, 100000000, 1 << 30, INT32_MAX}) {
    SCOPED_TRACE(size);
    int last = -1;
    for (int step = 0; step <= 64; ++step) {
      // The product needs 64 bits: near INT32_MAX, multiplying by step would overflow int32_t.
      // Step 64 lands exactly on size - 1.
      const int32_t offset = int32_t(int64_t{size - 1} * step / 64);
      const int p = Percent(OffsetText(offset, size));
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
      EXPECT_GE(p, last) << offset;
      last = p;
    }
    // The last byte's offset is just short of the size, so rounding down gives 99, not 100.
    EXPECT_EQ(last, 99);
  }
}

// Partial kibibytes are dropped: 2047 gives 1K, and INT32_MAX, one byte short of 2097152K, gives
// 2097151K.
TEST(SizeText, WholeKibibytes) {
  const struct {
    int32_t romSize;
    const char* text;
  } cases[] = {
      {0, "0K"}, {1023, "0K"}, {1024, "1K"}, {2047, "1K"}, {1048576, "1024K"}, {INT32_MAX, "2097151K"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.romSize), c.text) << c.romSize;
}

}  // namespace
}  // namespace vorbelle
