// The finder on real Game Boy Advance images: blocks of real tiles written
// into one at known offsets are found forward, backward and all at once, and
// the images as they are hold none.

#include "compression/block_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compression/reference_codecs.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using test::Bytes;
using Type = CompressionType;
// An 8 x 8 tile at 4 bits a pixel.
constexpr int32_t kGbaTile = 32;

// Gives nothing when the file is too short for the range, which the size assertion in SetUp then
// reports under the file's name.
Bytes Slice(const char* file, size_t offset, size_t bytes) {
  const Bytes image = test::ReadFileBytes(test::FixturePath(file));
  if (image.size() < offset + bytes) return {};
  return Bytes(image.begin() + long(offset), image.begin() + long(offset + bytes));
}

// What a search should report for one block: the length of Stream is the found Length, that of
// Tiles the found Size.
struct Planted {
  int64_t Offset;
  Type Kind;
  Bytes Tiles;
  Bytes Stream;
};

// SetUp builds a new image for each test, with five streams of different types written into it.
// `planted` lists them by rising offset, and the tests lean on that order to walk forward,
// backward and by index.
class BlockFinder : public testing::Test {
 protected:
  void SetUp() override {
    if (test::FixturePath("gba/arm.gba").empty()) GTEST_SKIP() << "the folder of real images is absent";
    image = test::ReadFileBytes(test::FixturePath("gba/arm.gba"));
    // The offsets below are fixed numbers chosen for an image of this size, so another one must
    // stop the test at once.
    ASSERT_EQ(image.size(), 8824u);
    struct Source {
      int64_t Offset;
      Type Kind;
      const char* File;
      size_t From;
      size_t Tiles;
    };
    // Offsets must rise and be multiples of 4, as the finder looks at no others. The unpacked
    // sizes are 2048, 512, 1024, 512 and 256 bytes, all whole tiles of 32.
    const Source sources[] = {
        {0x0400, Type::Lz77, "genesis/sgdk-basics-image/rom.bin", 0x6000, 64},
        {0x0C00, Type::RunLength, "vb/output.vb", 0x40000, 16},
        {0x1000, Type::Huffman4, "snes/tellinglys.sfc", 0x8000, 32},
        {0x1600, Type::Huffman8, "gb/m3_bgp_change.gb", 0x4000, 16},
        {0x1C00, Type::Difference16, "ngp/POCKETRACE.ngp", 0x8000, 8},
    };
    for (const Source& s : sources) {
      Planted p{s.Offset, s.Kind, Slice(s.File, s.From, s.Tiles * kGbaTile), {}};
      ASSERT_EQ(p.Tiles.size(), s.Tiles * kGbaTile) << s.File;
      // The filter gets its stream from a test helper. The other types go through EncodeStream,
      // whose result is used directly, so they must be types it can pack.
      p.Stream = s.Kind == Type::Difference16 ? test::Difference(p.Tiles, 2)
                                               : *EncodeStream(s.Kind, p.Tiles);
      planted.push_back(p);
    }
    for (size_t k = 0; k < planted.size(); ++k) {
      const int64_t end = planted[k].Offset + int64_t(planted[k].Stream.size());
      // A stream must end before the next begins, and the last before the image does: the first
      // has 0x0C00 - 0x0400 = 2048 bytes to itself. Checking comes before copying, so nothing is
      // written over a neighbour or past the end.
      ASSERT_LE(end, k + 1 < planted.size() ? planted[k + 1].Offset : int64_t(image.size()));
      std::copy(planted[k].Stream.begin(), planted[k].Stream.end(),
                image.begin() + planted[k].Offset);
    }
  }

  // That the block found in `in` (the image when not given) is the one planted.
  void ExpectIs(const FoundBlock& found, const Planted& p, const Bytes* in = nullptr) {
    EXPECT_EQ(found.Offset, p.Offset);
    EXPECT_EQ(found.Type, p.Kind);
    EXPECT_EQ(found.Length, int64_t(p.Stream.size()));
    EXPECT_EQ(found.Size, int64_t(p.Tiles.size()));
    // The decoder is given all the bytes up to the image's end, not just the stream, so it has to
    // find the stream's end itself.
    const DecodedStream d =
        DecodeStream(std::span(in ? *in : image).subspan(size_t(found.Offset)));
    EXPECT_TRUE(d.Bytes == p.Tiles);
  }

  Bytes image;
  std::vector<Planted> planted;
};

TEST_F(BlockFinder, FindsEachBlockForwardThenBackward) {
  int64_t from = 0;
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.Offset);
    // From the second round on, the search starts inside the block just found and passes through
    // its packed bytes, which must not be taken for a block.
    const BlockSearch s = FindBlock(image, from, SearchDirection::Forward, kGbaTile);
    ASSERT_EQ(s.Result, BlockSearch::Outcome::Found);
    ExpectIs(s.Block, p);
    // The next search starts one byte on, as a view on the block asks.
    from = s.Block.Offset + 1;
  }
  EXPECT_EQ(FindBlock(image, from, SearchDirection::Forward, kGbaTile).Result,
            BlockSearch::Outcome::NotFound);

  // A backward search may start at the image's size, one past its last byte.
  from = int64_t(image.size());
  for (auto p = planted.rbegin(); p != planted.rend(); ++p) {
    SCOPED_TRACE(p->Offset);
    const BlockSearch s = FindBlock(image, from, SearchDirection::Backward, kGbaTile);
    ASSERT_EQ(s.Result, BlockSearch::Outcome::Found);
    ExpectIs(s.Block, *p);
    // One byte before the block, or it would be found again; after the first block that leaves
    // 0x3FF.
    from = s.Block.Offset - 1;
  }
  EXPECT_EQ(FindBlock(image, from, SearchDirection::Backward, kGbaTile).Result,
            BlockSearch::Outcome::NotFound);
}

TEST_F(BlockFinder, ASearchFromABlocksOffsetFindsThatBlock) {
  for (const Planted& p : planted) {
    for (const SearchDirection d : {SearchDirection::Forward, SearchDirection::Backward}) {
      // The start itself is looked at in both directions, which is why the walks above must step
      // off a block by a byte.
      const BlockSearch s = FindBlock(image, p.Offset, d, kGbaTile);
      ASSERT_EQ(s.Result, BlockSearch::Outcome::Found);
      ExpectIs(s.Block, p);
    }
    ASSERT_TRUE(BlockAt(image, p.Offset, kGbaTile));
    ExpectIs(*BlockAt(image, p.Offset, kGbaTile), p);
    // Off the alignment nothing is looked at.
    EXPECT_EQ(FindBlock(image, p.Offset + 1, SearchDirection::Backward, kGbaTile).Block.Offset,
              p.Offset);
  }
}

TEST_F(BlockFinder, FindsThemAllAtOnce) {
  const BlockList all = FindAllBlocks(image, kGbaTile);
  EXPECT_FALSE(all.Cancelled);
  // Asserted, since the loop indexes both lists by the same k.
  ASSERT_EQ(all.Blocks.size(), planted.size());
  for (size_t k = 0; k < planted.size(); ++k) ExpectIs(all.Blocks[k], planted[k]);
}

TEST_F(BlockFinder, AStreamInsideABlocksBytesIsNotListedAsOneOfItsOwn) {
  // A difference filter whose data holds, 16 bytes in, the first planted
  // stream: the listing steps over the filter's bytes, a search from just
  // after its start finds the stream inside.
  Bytes data(1024, 0);
  // The filter's header takes 4 bytes, so 12 bytes into the data is 16 into the block: 0x100 + 4 +
  // 12 = 0x110, again a multiple of 4. The stream must fit in the 1012 bytes that follow.
  std::copy(planted[0].Stream.begin(), planted[0].Stream.end(), data.begin() + 12);
  Bytes outer = test::Header(0x81, data.size());
  outer.insert(outer.end(), data.begin(), data.end());
  Bytes big(0x800, 0);
  std::copy(outer.begin(), outer.end(), big.begin() + 0x100);
  const BlockList all = FindAllBlocks(big, kGbaTile);
  ASSERT_EQ(all.Blocks.size(), 1u);
  EXPECT_EQ(all.Blocks[0].Offset, 0x100);
  EXPECT_EQ(all.Blocks[0].Type, Type::Difference8);
  EXPECT_EQ(all.Blocks[0].Length, int64_t(outer.size()));
  const BlockSearch inner = FindBlock(big, 0x101, SearchDirection::Forward, kGbaTile);
  ASSERT_EQ(inner.Result, BlockSearch::Outcome::Found);
  // Same type, tiles and stream as the first planted block; only the place differs, and the bytes
  // are read from `big`.
  Planted inside = planted[0];
  inside.Offset = 0x110;
  ExpectIs(inner.Block, inside, &big);
}

TEST_F(BlockFinder, OnlyTheTypesAskedForAndOnlyWholeTilesOfEnoughOfThem) {
  // The empty third argument stands where the progress callback goes; the type bits are joined
  // with |.
  const BlockList huffman =
      FindAllBlocks(image, kGbaTile, {}, TypeBit(Type::Huffman4) | TypeBit(Type::Huffman8));
  ASSERT_EQ(huffman.Blocks.size(), 2u);
  ExpectIs(huffman.Blocks[0], planted[2]);
  ExpectIs(huffman.Blocks[1], planted[3]);
  // At 64 bytes a tile the filter's 256 bytes are 4 tiles, too few; the
  // others are 8 or more.
  const BlockList twice = FindAllBlocks(image, 64);
  // The filter passes at 32 bytes a tile, where it is 8 tiles, so the least count accepted lies
  // above 4 and is at most 8.
  ASSERT_EQ(twice.Blocks.size(), 4u);
  for (size_t k = 0; k < 4; ++k) ExpectIs(twice.Blocks[k], planted[k]);
  // At 48 no block is whole tiles.
  for (const FoundBlock& b : FindAllBlocks(image, 48).Blocks)
    for (const Planted& p : planted) EXPECT_NE(b.Offset, p.Offset);
  // At 16 bytes a tile, the same 256 bytes are 16 tiles.
  EXPECT_TRUE(BlockAt(image, planted[4].Offset, 16));
  // 256 / 40 is 6.4, not a whole number of tiles.
  EXPECT_FALSE(BlockAt(image, planted[4].Offset, 40));
}

TEST_F(BlockFinder, AStreamOffTheAlignmentIsNoBlock) {
  // Only 0x104 is a multiple of 4; the others leave 2, 1 and 3.
  for (const int64_t at : {0x102, 0x101, 0x103, 0x104}) {
    SCOPED_TRACE(at);
    Bytes zeros(0x1000, 0);
    std::copy(planted[0].Stream.begin(), planted[0].Stream.end(), zeros.begin() + at);
    EXPECT_EQ(BlockAt(zeros, at, kGbaTile).has_value(), at % 4 == 0);
    EXPECT_EQ(FindAllBlocks(zeros, kGbaTile).Blocks.size(), at % 4 == 0 ? 1u : 0u);
    // The stream decodes at all four places, so it is the finder's alignment rule that turns three
    // of them down, not damage to the data.
    EXPECT_EQ(DecodeStream(std::span(zeros).subspan(size_t(at))).Bytes, planted[0].Tiles);
  }
}

TEST_F(BlockFinder, ABlockThatRunsPastTheEndIsNotOne) {
  const Planted& last = planted.back();
  // One byte short of the stream's end; `whole` below stops exactly at it, so a block needs
  // nothing after it.
  const Bytes cut(image.begin(), image.begin() + last.Offset + long(last.Stream.size()) - 1);
  EXPECT_FALSE(BlockAt(cut, last.Offset, kGbaTile));
  const Bytes whole(image.begin(), image.begin() + last.Offset + long(last.Stream.size()));
  EXPECT_TRUE(BlockAt(whole, last.Offset, kGbaTile));
}

TEST_F(BlockFinder, ProgressIsToldAndCanStopTheSearch) {
  // 1 MiB of zeros with one block at its start.
  Bytes big(size_t(1) << 20, 0);
  Planted atStart = planted[0];
  atStart.Offset = 0;
  std::copy(atStart.Stream.begin(), atStart.Stream.end(), big.begin());
  std::vector<std::pair<int64_t, int64_t>> told;
  const auto tell = [&](int64_t done, int64_t total) {
    told.push_back({done, total});
    return true;
  };
  // Starting at 4 steps past the block at 0, so the search walks all the rest and finds nothing.
  EXPECT_EQ(FindBlock(big, 4, SearchDirection::Forward, kGbaTile, tell).Result,
            BlockSearch::Outcome::NotFound);
  ASSERT_GE(told.size(), 2u);
  // A start needs 4 bytes for a header, so they run from 4 to 1048572 in steps of 4: 262143 of
  // them.
  const int64_t positions = (int64_t(big.size()) - 4 - 4) / 4 + 1;
  for (size_t k = 0; k < told.size(); ++k) {
    EXPECT_EQ(told[k].second, positions);
    EXPECT_LE(told[k].first, positions);
    if (k > 0) {
      // Strictly rising, so no count is told twice.
      EXPECT_GT(told[k].first, told[k - 1].first);
    }
  }
  const BlockSearch back = FindBlock(big, int64_t(big.size()), SearchDirection::Backward, kGbaTile, tell);
  ASSERT_EQ(back.Result, BlockSearch::Outcome::Found);
  ExpectIs(back.Block, atStart, &big);

  int calls = 0;
  // Lets the first report pass and stops at the second. `calls` is captured by reference and must
  // go back to 0 before each search.
  const auto stop = [&](int64_t, int64_t) { return ++calls < 2; };
  EXPECT_EQ(FindBlock(big, 4, SearchDirection::Forward, kGbaTile, stop).Result,
            BlockSearch::Outcome::Cancelled);
  calls = 0;
  EXPECT_EQ(FindBlock(big, int64_t(big.size()), SearchDirection::Backward, kGbaTile, stop).Result,
            BlockSearch::Outcome::Cancelled);
  calls = 0;
  // Stopping keeps what was found so far: the block at 0 comes before the second report.
  const BlockList some = FindAllBlocks(big, kGbaTile, stop);
  EXPECT_TRUE(some.Cancelled);
  ASSERT_EQ(some.Blocks.size(), 1u);  // the one before the stop
  ExpectIs(some.Blocks[0], atStart, &big);
}

TEST(BlockFinderOnRawImages, TheGbaImagesHoldNoBlock) {
  for (const char* file : {"gba/arm.gba", "gba/thumb.gba", "gba/hello.gba"}) {
    const auto path = test::FixturePath(file);
    if (path.empty()) GTEST_SKIP() << "the folder of real images is absent";
    const Bytes image = test::ReadFileBytes(path);
    ASSERT_FALSE(image.empty()) << file;
    // 8 x 8 tiles of 1, 2, 3 and 4 bits a pixel.
    for (const int32_t bytesPerTile : {8, 16, 24, 32}) {
      const BlockList all = FindAllBlocks(image, bytesPerTile);
      // The message reads the first block, which exists whenever it is needed: gtest evaluates the
      // streamed parts only on failure, when the list is not empty.
      EXPECT_TRUE(all.Blocks.empty()) << file << " at " << bytesPerTile << " bytes a tile: "
                                      << CompressionTypeName(all.Blocks[0].Type) << " at "
                                      << all.Blocks[0].Offset;
    }
  }
}

TEST(BlockFinderOnRawImages, ImagesTooSmallForAHeaderHoldNothing) {
  // All shorter than the 4 bytes of a header, where a count of positions taken from the size could
  // fall below zero.
  for (const size_t n : {0, 1, 3}) {
    const Bytes tiny(n, 0x10);
    EXPECT_EQ(FindBlock(tiny, 0, SearchDirection::Forward, kGbaTile).Result,
              BlockSearch::Outcome::NotFound);
    EXPECT_EQ(FindBlock(tiny, 0, SearchDirection::Backward, kGbaTile).Result,
              BlockSearch::Outcome::NotFound);
    EXPECT_TRUE(FindAllBlocks(tiny, kGbaTile).Blocks.empty());
  }
}

}  // namespace
}  // namespace vorbelle
