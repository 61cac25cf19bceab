// Writing a block back: it fits in the old stream's padded room up to the
// image's end, is written with its padding and leaves the rest of the room
// as it was; or it does not fit, says by how much and changes nothing.

#include "compression/block_write.h"

#include <gtest/gtest.h>

#include <vector>

#include "compression/reference_codecs.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using test::Bytes;
using Type = CompressionType;

// Tiles that compress well in every type: few colours, long runs.
Bytes PlainTiles(size_t tiles, uint8_t colour) {
  Bytes b(tiles * 32, 0);
  // Bytes 0, 7, 14 and so on get the colour, the rest stay zero. 16 tiles make 512 bytes, the size
  // of the random tiles they replace below.
  for (size_t i = 0; i < b.size(); i += 7) b[i] = colour;
  return b;
}

TEST(BlockWrite, ANewStreamWithinTheRoomIsWrittenAndTheRestLeftAsItWas) {
  for (const Type type : {Type::Lz77, Type::RunLength, Type::Huffman4, Type::Huffman8}) {
    SCOPED_TRACE(CompressionTypeName(type));
    // Random bytes pack badly, so the old stream is long and the plain tiles are sure to leave
    // part of its room unused.
    const Bytes oldTiles = test::RandomBytes(512, 3);
    const Bytes oldStream = *EncodeStream(type, oldTiles);
    const int64_t offset = 0x100;
    Bytes image = test::RandomBytes(0x100 + oldStream.size() + 64, 4);
    std::copy(oldStream.begin(), oldStream.end(), image.begin() + offset);
    // Taken with the old stream already in place, since its tail is what must survive behind the
    // new one.
    const Bytes before = image;

    const Bytes newTiles = PlainTiles(16, 0x12);
    const BlockWrite w =
        WriteBackBlock(image, offset, type, int64_t(oldStream.size()), newTiles);
    ASSERT_EQ(w.Error, BlockWriteError::None);
    const Bytes newStream = *EncodeStream(type, newTiles);
    EXPECT_EQ(w.Length, int64_t(newStream.size()));
    // The 64 bytes after the old stream leave space for its full padding, so the image's end does
    // not cut the room here.
    EXPECT_EQ(w.Room, PaddedStreamLength(int64_t(oldStream.size())));
    EXPECT_LT(w.Length, int64_t(oldStream.size()));
    // The stream, its zero padding, then the old bytes.
    const int64_t padded = PaddedStreamLength(w.Length);
    // Goes over the whole image, the bytes before the offset included. A stream of 13 bytes would
    // be followed by 3 zeros, and from the 17th byte on the old contents stand.
    for (int64_t i = 0; i < int64_t(image.size()); ++i) {
      const int64_t at = i - offset;
      const uint8_t want = at >= 0 && at < w.Length ? newStream[size_t(at)]
                           : at >= w.Length && at < padded ? 0
                                                           : before[size_t(i)];
      ASSERT_EQ(image[size_t(i)], want) << "byte " << i;
    }
    // A second decoder reads the result, so an error shared by the encoder and its own decoder
    // cannot hide.
    const auto theirs = test::ReferenceDecodeStream(Bytes(image.begin() + offset, image.end()));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->Out == newTiles);
  }
}

TEST(BlockWrite, TheRoomIsTheOldLengthPaddedToFourUpToTheImagesEnd) {
  const Bytes tiles = PlainTiles(8, 0x30);
  for (const Type type : {Type::Lz77, Type::RunLength, Type::Huffman8}) {
    const int64_t length = int64_t(EncodeStream(type, tiles)->size());
    struct Case {
      int64_t oldLength;
      int64_t imageEnd;  // bytes after the offset
    };
    std::vector<Case> cases;
    // Old lengths on both sides of the new one, with the image ending well beyond, so the padding
    // alone decides.
    for (int64_t old = length - 8; old <= length + 4; ++old) cases.push_back({old, length + 16});
    for (int64_t end = length - 3; end <= length + 3; ++end) cases.push_back({length + 3, end});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(CompressionTypeName(type)) + " old " + std::to_string(c.oldLength) +
                   " end " + std::to_string(c.imageEnd) + " new " + std::to_string(length));
      if (c.oldLength > c.imageEnd) continue;
      Bytes image = test::RandomBytes(size_t(8 + c.imageEnd), 9);
      const Bytes before = image;
      // An old length of 10 pads to 12, but with 11 bytes left in the image the room is 11. The
      // block sits at offset 8 throughout.
      const int64_t room = std::min(PaddedStreamLength(c.oldLength), c.imageEnd);
      EXPECT_EQ(StreamRoom(int64_t(image.size()), 8, c.oldLength), room);
      const BlockWrite w = WriteBackBlock(image, 8, type, c.oldLength, tiles);
      EXPECT_EQ(w.Room, room);
      EXPECT_EQ(w.Length, length);
      if (length <= room) {
        EXPECT_EQ(w.Error, BlockWriteError::None);
        const auto theirs = test::ReferenceDecodeStream(Bytes(image.begin() + 8, image.end()));
        ASSERT_TRUE(theirs);
        EXPECT_TRUE(theirs->Out == tiles);
      } else {
        EXPECT_EQ(w.Error, BlockWriteError::DoesNotFit);
        // With a new stream of 20 bytes and an old one of 14, the room is 16 and the excess 4.
        EXPECT_EQ(w.Over, length - room);
        EXPECT_TRUE(image == before);
      }
    }
  }
}

TEST(BlockWrite, AStreamThatDoesNotFitSaysByHowMuchAndChangesNothing) {
  const Bytes tiles = PlainTiles(32, 0x45);
  const Bytes oldStream = *EncodeStream(Type::Lz77, tiles);
  Bytes image(0x2000, 0xA5);
  std::copy(oldStream.begin(), oldStream.end(), image.begin() + 0x40);
  const Bytes before = image;
  // As many bytes as the plain tiles but with hardly a repeat for LZ77 to use, so the stream
  // outgrows the old one.
  const Bytes noise = test::RandomBytes(tiles.size(), 8);
  const BlockWrite w = WriteBackBlock(image, 0x40, Type::Lz77, int64_t(oldStream.size()), noise);
  EXPECT_EQ(w.Error, BlockWriteError::DoesNotFit);
  // The length is the full one the new tiles need, even though nothing was written.
  EXPECT_EQ(w.Length, int64_t(EncodeStream(Type::Lz77, noise)->size()));
  EXPECT_EQ(w.Room, PaddedStreamLength(int64_t(oldStream.size())));
  EXPECT_EQ(w.Over, w.Length - w.Room);
  EXPECT_GT(w.Over, 0);
  EXPECT_TRUE(image == before);
}

TEST(BlockWrite, ABlockWrittenTwiceKeepsTheRoomItWasOpenedWith) {
  const Bytes first = test::RandomBytes(256, 1);
  const Bytes oldStream = *EncodeStream(Type::RunLength, first);
  Bytes image(oldStream.size() + 0x10, 0);
  std::copy(oldStream.begin(), oldStream.end(), image.begin());
  // 256 bytes of value 1, a single run that packs to very little. Both saves pass the first
  // stream's length as the old one; the short stream's length would leave too little room for the
  // second.
  ASSERT_EQ(WriteBackBlock(image, 0, Type::RunLength, int64_t(oldStream.size()), Bytes(256, 1)).Error,
            BlockWriteError::None);
  // The second save is as long as the first stream was: it still fits.
  EXPECT_EQ(WriteBackBlock(image, 0, Type::RunLength, int64_t(oldStream.size()), first).Error,
            BlockWriteError::None);
  // Packing the same tiles again gives the same bytes, so the image ends up as it began.
  EXPECT_TRUE(Bytes(image.begin(), image.begin() + long(oldStream.size())) == oldStream);
}

TEST(BlockWrite, RefusalsThatTouchNothing) {
  Bytes image(0x100, 0x77);
  const Bytes before = image;
  const Bytes tiles(64, 0);
  // Each case breaks one rule and keeps the others, so the error names the rule tested. In the
  // image of 0x100 bytes, 0xF0 + 0x11 = 0x101 ends one byte too far.
  struct Case {
    const char* what;
    int64_t offset;
    Type type;
    int64_t oldLength;
    BlockWriteError error;
  };
  const Case cases[] = {
      {"a difference filter", 0, Type::Difference8, 0x40, BlockWriteError::ReadOnlyType},
      {"the other filter", 0, Type::Difference16, 0x40, BlockWriteError::ReadOnlyType},
      {"a negative offset", -4, Type::Lz77, 0x40, BlockWriteError::OutsideImage},
      {"past the end", 0x104, Type::Lz77, 0, BlockWriteError::OutsideImage},
      {"an old stream past the end", 0xF0, Type::Lz77, 0x11, BlockWriteError::OutsideImage},
      {"a negative length", 0, Type::Lz77, -1, BlockWriteError::OutsideImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteBackBlock(image, c.offset, c.type, c.oldLength, tiles).Error, c.error);
    EXPECT_TRUE(image == before);
  }
  // Offset 0 and an old length of 0x100 take the whole image and are valid, which leaves the
  // tiles, one byte over the limit, as the only reason to refuse.
  EXPECT_EQ(WriteBackBlock(image, 0, Type::Lz77, 0x100, Bytes(size_t(MaxStreamSize) + 1, 0)).Error,
            BlockWriteError::TooLarge);
  EXPECT_TRUE(image == before);
}

}  // namespace
}  // namespace vorbelle
