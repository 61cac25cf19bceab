/*
 * Checks that PngPixelChunks strips a PNG down to the chunks its pixels need and refuses malformed
 * input. Chunk builds single chunks, Png joins them behind the signature, and the tests compare
 * the result byte for byte with a file built the same way from the expected chunks.
 */
#include "picture/png_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A chunk as a file lays it out; the checksum is four bytes the filter only
// carries along.
Bytes Chunk(const std::string& type, const Bytes& data, uint32_t claimed = UINT32_MAX) {
  // UINT32_MAX means the data's real size; another value lets the header disagree with the bytes
  // that follow.
  const uint32_t length = claimed == UINT32_MAX ? uint32_t(data.size()) : claimed;
  // Big-endian, as PNG stores it: 13 becomes 00 00 00 0D.
  Bytes c = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  c.insert(c.end(), {0xC1, 0xC2, 0xC3, 0xC4});
  return c;
}

Bytes Png(const std::vector<Bytes>& chunks) {
  Bytes file = kSignature;
  for (const Bytes& c : chunks) file.insert(file.end(), c.begin(), c.end());
  return file;
}

TEST(PngPixelChunks, KeepsWhatThePixelsNeedAndDropsTheRest) {
  const Bytes ihdr = Chunk("IHDR", Bytes(13, 1)), plte = Chunk("PLTE", Bytes(6, 2)),
              trns = Chunk("tRNS", {0}), idat1 = Chunk("IDAT", Bytes(9, 3)),
              idat2 = Chunk("IDAT", Bytes(4, 4)), iend = Chunk("IEND", {});
  const Bytes text = Chunk("tEXt", {'a', 0, 'b'}), icc = Chunk("iCCP", Bytes(20, 5)),
              time = Chunk("tIME", Bytes(7, 6));
  // Text sits between the two IDATs and after IEND too; the kept chunks must stay in order, the
  // IDATs unmerged.
  const auto kept = PngPixelChunks(
      Png({ihdr, text, icc, plte, trns, time, idat1, text, idat2, iend, Chunk("tEXt", Bytes(3, 7))}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, Png({ihdr, plte, trns, idat1, idat2, iend}));
}

TEST(PngPixelChunks, RefusesAChunkLongerThanTheFileAndWhatIsNoPng) {
  const Bytes ihdr = Chunk("IHDR", Bytes(13, 1));
  // The IDAT claims 10 bytes but holds 9, so with its checksum it ends one byte short.
  const struct {
    const char* name;
    Bytes file;
  } refused[] = {
      {"text claiming two gigabytes", Png({ihdr, Chunk("tEXt", {'a', 0, 'b'}, 0x748E0025)})},
      {"pixels cut short", Png({ihdr, Chunk("IDAT", Bytes(9, 3), 10)})},
      {"a chunk header cut short", [&] {
         // Three bytes cannot hold even the four-byte length.
         Bytes f = Png({ihdr});
         f.insert(f.end(), {0, 0, 0});
         return f;
       }()},
      {"no signature", Bytes(ihdr.begin(), ihdr.end())},
      {"empty", {}},
  };
  for (const auto& c : refused) EXPECT_FALSE(PngPixelChunks(c.file)) << c.name;
  // A file that stops between chunks is the reader's to judge.
  EXPECT_EQ(PngPixelChunks(Png({ihdr})), Png({ihdr}));
}

}  // namespace
}  // namespace vorbelle
