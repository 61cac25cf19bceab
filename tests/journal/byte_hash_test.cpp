// The fingerprint's hash: the same for any cut into pieces, and different for
// any change of one byte, of order, or of length.

#include "journal/byte_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

uint64_t InPieces(const Bytes& bytes, const std::vector<size_t>& cuts) {
  TByteHasher hasher;
  size_t at = 0;
  for (size_t cut : cuts) {
    hasher.Add({bytes.data() + at, cut - at});
    at = cut;
  }
  hasher.Add({bytes.data() + at, bytes.size() - at});
  return hasher.Value();
}

TEST(ByteHash, PiecesGiveTheHashOfTheWhole) {
  struct Case {
    size_t size;
    std::vector<size_t> cuts;
  };
  const Case cases[] = {
      {0, {0}},          {1, {0, 1}},          {63, {1, 62}},       {64, {63}},
      {65, {64}},        {200, {3, 67, 131}},  {1000, {64, 128, 999}}, {4096, {1, 2, 3, 4000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Bytes bytes = test::RandomBytes(c.size, uint32_t(c.size) + 5);
    EXPECT_EQ(InPieces(bytes, c.cuts), HashBytes(bytes));
    // A value asked for on the way leaves the rest to come as it was.
    TByteHasher hasher;
    hasher.Add({bytes.data(), c.size / 2});
    (void)hasher.Value();
    hasher.Add({bytes.data() + c.size / 2, c.size - c.size / 2});
    EXPECT_EQ(hasher.Value(), HashBytes(bytes));
  }
}

TEST(ByteHash, EveryOneByteChangeChangesIt) {
  for (const size_t size : {1u, 7u, 64u, 100u, 1031u}) {
    const Bytes bytes = test::RandomBytes(size, 11);
    const uint64_t original = HashBytes(bytes);
    std::set<uint64_t> seen{original};
    for (size_t at = 0; at < size; ++at) {
      for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
        Bytes changed = bytes;
        changed[at] ^= flip;
        seen.insert(HashBytes(changed));
      }
    }
    EXPECT_EQ(seen.size(), 1 + 3 * size) << size;
  }
}

TEST(ByteHash, OrderAndLengthCount) {
  // Two blocks swapped, and the same blocks in another lane.
  Bytes blocks = test::RandomBytes(128, 3);
  Bytes swapped(blocks.begin() + 64, blocks.end());
  swapped.insert(swapped.end(), blocks.begin(), blocks.begin() + 64);
  EXPECT_NE(HashBytes(blocks), HashBytes(swapped));
  Bytes shifted(blocks.begin() + 16, blocks.end());
  shifted.insert(shifted.end(), blocks.begin(), blocks.begin() + 16);
  EXPECT_NE(HashBytes(blocks), HashBytes(shifted));
  // Runs of zeros differ by their length alone, also where the padding would hide it.
  std::set<uint64_t> zeros;
  for (size_t n = 0; n <= 130; ++n) zeros.insert(HashBytes(Bytes(n, 0)));
  EXPECT_EQ(zeros.size(), 131u);
}

}  // namespace
}  // namespace vorbelle
