// The CRC-32 of patches is zlib's, for any number of bytes.

#include "patch/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

#include "patch/patch_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

TEST(Crc32, IsZlibsForAnySize) {
  // The check value every CRC-32 of this kind gives for these nine digits.
  const std::string_view digits = "123456789";
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const uint8_t*>(digits.data()), digits.size())),
            0xCBF43926u);
  for (const size_t size : {size_t(0), size_t(1), size_t(3), size_t(4096), size_t(3 << 20) + 7}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes = test::RandomBytes(size, uint32_t(size) + 1);
    EXPECT_EQ(Crc32(bytes), test::ZlibCrc32(bytes));
  }
}

}  // namespace
}  // namespace vorbelle
