#include "image/header_fix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Filled(size_t size, uint8_t value) { return Bytes(size, value); }

// Sum of image[begin, end) mod 65536, leaving out the offsets in skip.
uint16_t SumSkipping(const Bytes& image, size_t begin, size_t end, std::vector<size_t> skip) {
  uint32_t sum = 0;
  for (size_t i = begin; i < end; ++i)
    if (std::find(skip.begin(), skip.end(), i) == skip.end()) sum += image[i];
  return uint16_t(sum);
}

struct FixCase {
  const char* name;
  const char* ext;
  Bytes image;
  std::map<size_t, uint8_t> expected;  // offsets that change; every other byte stays
};

Bytes GbTwoBanksAndTail() {
  Bytes b = Filled(32768 + 512, 0x01);
  std::fill(b.begin() + 32768, b.end(), 0xFF);  // would move the sum if it were counted
  return b;
}

Bytes ShortGb() {
  Bytes b = test::RandomBytes(0x150, 7);
  b[0x14E] = 0x12;
  b[0x14F] = 0x34;
  return b;
}

std::vector<FixCase> FixCases() {
  return {
      {"GbAllOnes", ".GB", Filled(32768, 0x01), {{0x14E, 0x7F}, {0x14F, 0xFE}}},
      {"GbcAllOnes", ".GBC", Filled(32768, 0x01), {{0x14E, 0x7F}, {0x14F, 0xFE}}},
      {"GbTailPastLastBankNotSummed", ".GB", GbTwoBanksAndTail(), {{0x14E, 0x7F}, {0x14F, 0xFE}}},
      // No whole bank: the sum is empty, only the old word is subtracted.
      {"GbShorterThanOneBank", ".GB", ShortGb(), {{0x14E, 0xFF}, {0x14F, 0xBA}}},
      {"GbaZeros", ".GBA", Filled(192, 0x00), {{0xBD, 0xE7}, {0xBE, 0xE7}, {0xBF, 0x00}}},
  };
}

TEST(HeaderFix, KnownVectors) {
  for (FixCase c : FixCases()) {
    SCOPED_TRACE(c.name);
    Bytes expected = c.image;
    for (const auto& [offset, value] : c.expected) expected[offset] = value;
    ApplyHeaderFix(c.ext, c.image);
    EXPECT_EQ(c.image, expected);
  }
}

TEST(HeaderFix, ImagesTooShortOrOtherExtensionsStayUnchanged) {
  const struct {
    const char* ext;
    size_t size;
  } cases[] = {
      {".GB", 0x14F},  {".GBC", 0x14F}, {".GBA", 0xBF}, {".GB", 0},    {".GBA", 0},
      {".BIN", 32768}, {"", 32768},     {".GBX", 32768}, {".G", 32768},
      {".gb", 32768},  // the caller upper-cases; a raw extension selects nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.size));
    const Bytes original = test::RandomBytes(c.size, 11);
    Bytes image = original;
    ApplyHeaderFix(c.ext, image);
    EXPECT_EQ(image, original);
  }
}

TEST(HeaderFix, GameBoyWordIsTheSumOfTheWholeBanksWithoutIt) {
  // Whole banks, and banks with a tail: only whole banks are summed. (Below one
  // bank the word is no checksum at all; see GbShorterThanOneBank.)
  for (const size_t size : {size_t{0x8000}, size_t{0x10000}, size_t{0x18000 + 999}}) {
    SCOPED_TRACE(size);
    Bytes image = test::RandomBytes(size, uint32_t(size));
    const Bytes original = image;
    FixGameBoyChecksum(image);
    const size_t banks = size / 0x8000 * 0x8000;
    EXPECT_EQ(uint16_t(image[0x14E] << 8 | image[0x14F]),
              SumSkipping(original, 0, banks, {0x14E, 0x14F}));
    EXPECT_EQ(image[0x14D], original[0x14D]);
    image[0x14E] = original[0x14E];
    image[0x14F] = original[0x14F];
    EXPECT_EQ(image, original);
  }
}

TEST(HeaderFix, GbaComplementAndWordAreValidAfterTheFix) {
  for (const size_t size : {size_t{0xC0}, size_t{0x1000}, size_t{65536 + 3}}) {
    SCOPED_TRACE(size);
    Bytes image = test::RandomBytes(size, uint32_t(size) + 1);
    const Bytes original = image;
    FixGbaChecksum(image);
    // The cartridge's check: the header bytes 0xA0..0xBD sum to -0x19.
    EXPECT_EQ(uint8_t(SumSkipping(image, 0xA0, 0xBE, {}) + 0x19), 0);
    EXPECT_EQ(uint16_t(image[0xBE] | image[0xBF] << 8),
              SumSkipping(image, 0, size, {0xBE, 0xBF}));
    for (const size_t at : {0xBD, 0xBE, 0xBF}) image[at] = original[at];
    EXPECT_EQ(image, original);
  }
}

TEST(HeaderFix, FixingTwiceGivesTheSameBytes) {
  const struct {
    const char* ext;
    size_t size;
  } cases[] = {
      {".GBA", 0xC0},   {".GBA", 0x150},  {".GBA", 0x20000 + 77},
      {".GB", 0x8000},  {".GBC", 0x8000}, {".GB", 0x20000 + 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.size));
    Bytes image = test::RandomBytes(c.size, 3);
    ApplyHeaderFix(c.ext, image);
    const Bytes once = image;
    ApplyHeaderFix(c.ext, image);
    EXPECT_EQ(image, once);
  }
}

TEST(HeaderFix, GameBoyImageBelowOneBankChangesAgainOnEachFix) {
  // The word is outside the (empty) sum, so each fix stores minus the previous
  // word's two bytes: not a fixed point, unlike images of whole banks.
  Bytes image = ShortGb();
  FixGameBoyChecksum(image);
  ASSERT_EQ(image[0x14E], 0xFF);
  ASSERT_EQ(image[0x14F], 0xBA);
  FixGameBoyChecksum(image);
  EXPECT_EQ(uint16_t(image[0x14E] << 8 | image[0x14F]), uint16_t(0 - 0xFF - 0xBA));
}

TEST(HeaderFix, RealGameBoyImagesWithValidChecksumsStayByteIdentical) {
  const struct {
    const char* name;
    const char* ext;
  } images[] = {{"gb/m3_bgp_change.gb", ".GB"},
                {"gbc/daa_test.gbc", ".GBC"},
                {"gbc/geometrix.gbc", ".GBC"}};
  for (const auto& [name, ext] : images) {
    SCOPED_TRACE(name);
    const auto path = test::FixturePath(name);
    if (path.empty()) GTEST_SKIP() << "fixture folder ../shared/fixtures/roms is absent";
    const Bytes original = test::ReadFileBytes(path);
    ASSERT_GE(original.size(), 0x150u);
    Bytes image = original;
    ApplyHeaderFix(ext, image);
    EXPECT_EQ(image, original);
  }
}

TEST(HeaderFix, RealGbaImagesKeepTheirComplementAndGetTheirWord) {
  for (const char* name : {"gba/arm.gba", "gba/thumb.gba", "gba/hello.gba"}) {
    SCOPED_TRACE(name);
    const auto path = test::FixturePath(name);
    if (path.empty()) GTEST_SKIP() << "fixture folder ../shared/fixtures/roms is absent";
    const Bytes original = test::ReadFileBytes(path);
    ASSERT_GE(original.size(), 0xC0u);
    Bytes image = original;
    ApplyHeaderFix(".GBA", image);
    EXPECT_EQ(image[0xBD], original[0xBD]);
    EXPECT_EQ(uint16_t(image[0xBE] | image[0xBF] << 8),
              SumSkipping(original, 0, original.size(), {0xBE, 0xBF}));
    image[0xBE] = original[0xBE];
    image[0xBF] = original[0xBF];
    EXPECT_EQ(image, original);
  }
}

// A save whose fix changed the image must leave the view modified should the
// write fail, so the fix tells whether it changed a byte; and the save asks
// first, without writing, whether it would.
TEST(HeaderFix, TellsWhetherItChangedAByte) {
  const struct {
    const char* ext;
    size_t size;
    bool first;   // the first fix of random bytes changes them
    bool second;  // the fix again, at once
  } cases[] = {
      {".GB", 0x8000, true, false},   {".GBC", 0x20000 + 77, true, false}, {".GBA", 0xC0, true, false},
      {".GBA", 0x3000, true, false},  {".GB", 0x14F, false, false},         {".GBA", 0xBF, false, false},
      {".SMC", 0x8000, false, false}, {"", 0x8000, false, false},
      // Below one bank the word leaves an empty sum: each fix stores another.
      {".GB", 0x150, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.size));
    Bytes image = test::RandomBytes(c.size, 9);
    const Bytes original = image;
    EXPECT_EQ(HeaderFixChanges(c.ext, image), c.first);
    EXPECT_EQ(image, original);
    EXPECT_EQ(ApplyHeaderFix(c.ext, image), c.first);
    EXPECT_EQ(image != original, c.first);
    const Bytes once = image;
    EXPECT_EQ(HeaderFixChanges(c.ext, image), c.second);
    EXPECT_EQ(ApplyHeaderFix(c.ext, image), c.second);
    EXPECT_EQ(image != once, c.second);
  }
}

}  // namespace
}  // namespace vorbelle
