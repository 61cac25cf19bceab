/*
 * Checks a block of bytes by filling it, comparing it with a vector and moving it between owners.
 * Sizes on both sides of HugePageSize go through the same steps.
 */
#include "image/image_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace vorbelle {
namespace {

TEST(ImageBytes, HoldsEveryByteItWasGivenAtEverySize) {
  for (const size_t size : {size_t{1}, size_t{4096}, HugePageSize - 1, HugePageSize,
                            2 * HugePageSize + 1}) {
    SCOPED_TRACE(size);
    std::optional<ImageBytes> block = ImageBytes::Allocate(size);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), size);
    ASSERT_NE(block->data(), nullptr);
    std::vector<uint8_t> pattern(size);
    // Values wrap modulo 256: byte 36 is 255 and byte 37 is 6, so neighbours always differ and a
    // shifted copy would not compare equal.
    for (size_t i = 0; i < size; ++i) pattern[i] = uint8_t(i * 7 + 3);
    std::memcpy(block->data(), pattern.data(), size);
    EXPECT_TRUE(*block == pattern);
    EXPECT_EQ((*block)[size - 1], pattern[size - 1]);
    // One flipped bit with the size unchanged must break equality, so comparing sizes alone would
    // fail here.
    pattern[size / 2] ^= 1;
    EXPECT_FALSE(*block == pattern);
  }
}

TEST(ImageBytes, EmptyBlockHasNoBytes) {
  // Zero bytes is a valid request, not a failed allocation: the optional must hold a block.
  std::optional<ImageBytes> block = ImageBytes::Allocate(0);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->empty());
  EXPECT_EQ(block->begin(), block->end());
  EXPECT_TRUE(*block == std::vector<uint8_t>{});
  EXPECT_TRUE(ImageBytes() == std::vector<uint8_t>{});
}

TEST(ImageBytes, MovingKeepsTheBytesWhereTheyAre) {
  for (const size_t size : {size_t{100}, HugePageSize + 100}) {
    SCOPED_TRACE(size);
    ImageBytes block = std::move(*ImageBytes::Allocate(size));
    // Taken before either move, so that a copy into new memory would show as another address.
    uint8_t* const where = block.data();
    std::memset(where, 0x5A, size);
    ImageBytes moved(std::move(block));
    EXPECT_EQ(moved.data(), where);
    EXPECT_TRUE(block.empty());
    ImageBytes assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), where);
    EXPECT_EQ(assigned.size(), size);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(assigned[size - 1], 0x5A);
  }
}

}  // namespace
}  // namespace vorbelle
