// vorbelle-tiles on compressed blocks of real tiles written into a copy of a
// real GBA image: find lists them, export shows a stream's decompressed
// tiles, import writes them back compressed where they fit and refuses, with
// the lengths, where they do not.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/tiles_block.h"
#include "batch/tiles_command.h"
#include "batch/tiles_palette.h"
#include "compression/compression.h"
#include "compression/reference_codecs.h"
#include "image/header_fix.h"
#include "picture/bmp_write.h"
#include "picture/png_write.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using test::Bytes;
using Type = CompressionType;

// One compressed stream of the test image. Offset is its byte position in the ROM, Tiles the plain
// data it must decompress to, and Stream its encoding without padding, empty until SetUp fills it.
struct Block {
  int64_t Offset;
  Type Kind;
  Bytes Tiles;
  Bytes Stream;
};

// Builds the line that find must print for a block: offset in at least eight hex digits, type
// name, compressed length, decompressed length. The LZ77 block at 0x400 with 64 tiles gives
// "0x00000400 lz77", then the stream's length, then 2048.
std::string Line(const Block& b) {
  char offset[32];
  std::snprintf(offset, sizeof offset, "0x%08llX", static_cast<unsigned long long>(b.Offset));
  return std::string(offset) + " " + CompressionTypeName(b.Kind) + " " +
         std::to_string(b.Stream.size()) + " " + std::to_string(b.Tiles.size()) + "\n";
}

// Maps each path below the folder to its contents, so two equal snapshots mean that no file was
// added, removed or changed between them. A directory is entered with empty bytes, so a newly made
// one shows up too.
std::map<std::string, Bytes> Snapshot(const fs::path& folder) {
  std::map<std::string, Bytes> all;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    all[e.path().string()] = e.is_regular_file() ? test::ReadFileBytes(e.path()) : Bytes{};
  return all;
}

// A picture of tiles of GBA format, as export makes it, 8 tiles a row.
IndexedPicture PictureOf(const Bytes& tiles) {
  // Row 0 of the default palette at 4 bits per pixel. The exports compared with this picture pass
  // neither a palette nor a row, so these must be the tool's defaults as well.
  const auto colours = RowColours(DefaultTilesPalette(), 4, 0).Colours;
  return ExportTiles(tiles, tfGBA, 0, std::nullopt, 8, colours).Picture;
}

// Gives each test its own temporary folder with game.gba, a copy of a real image that carries four
// streams at known offsets. The tests pick blocks by index: 0 is LZ77, 1 run length, 2 Huffman
// with 4 bits, 3 Huffman with 8 bits.
class CompressedTiles : public testing::Test {
 protected:
  void SetUp() override {
    original = test::ReadFileBytes(test::FixturePath("gba/arm.gba"));
    const Bytes source = test::ReadFileBytes(test::FixturePath("genesis/sgdk-basics-image/rom.bin"));
    // GTEST_SKIP returns from SetUp at once, before the copies below could read from empty
    // vectors, and the test body is then not run.
    if (original.empty() || source.empty()) GTEST_SKIP() << "the folder of real images is absent";
    image = original;
    // Cuts count tiles of 32 bytes out of the source, starting at a byte offset, not a tile
    // number: tiles(0x6000, 64) takes the 2048 bytes from 0x6000 up to 0x6800.
    const auto tiles = [&](size_t from, size_t count) {
      return Bytes(source.begin() + long(from), source.begin() + long(from + count * 32));
    };
    // The offsets ascend because find is expected to print the blocks in this order. Each stream
    // must end before the next offset or the next copy would overwrite its tail: the LZ77 one has
    // 0x800 bytes, the run length one 0x400.
    blocks = {
        {0x0400, Type::Lz77, tiles(0x6000, 64), {}},
        {0x0C00, Type::RunLength, tiles(0x7000, 16), {}},
        {0x1000, Type::Huffman4, tiles(0x6800, 32), {}},
        {0x1600, Type::Huffman8, tiles(0x7400, 16), {}},
    };
    for (Block& b : blocks) {
      b.Stream = *EncodeStream(b.Kind, b.Tiles);
      // The copy overwrites bytes and does not lengthen the image, so a stream has to end inside
      // its 8824 bytes. Stream keeps the exact encoded length, from which the tests work out the
      // room an import has.
      std::copy(b.Stream.begin(), b.Stream.end(), image.begin() + b.Offset);
    }
    // A word that starts no stream.
    std::fill_n(image.begin() + 0x1E00, 4, 0);
    rom = dir.Write("game.gba", image);
  }

  // Only forms the path of a file in the test's folder; it creates nothing.
  std::string At(const std::string& name) const { return (dir.Path() / name).string(); }

  // original is the fixture as read, without the streams. image has them and does not follow what
  // a command later writes to the file, so it serves as the state before an import.
  Bytes original, image;
  std::vector<Block> blocks;
  std::string rom;
  test::TempDir dir;
};

TEST_F(CompressedTiles, FindListsEveryBlockOnALine) {
  TilesRun run = RunTilesCommandLine(Args{"find", rom});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  std::string lines;
  for (const Block& b : blocks) lines += Line(b);
  // The whole output is compared, so a false find elsewhere in the image fails the test just as a
  // missing block does.
  EXPECT_EQ(run.Output, lines);
  EXPECT_EQ(run.Error, "");

  run = RunTilesCommandLine(Args{"find", rom, "--compressed", "huffman4"});
  EXPECT_EQ(run.Output, Line(blocks[2]));
  // Counted in 1bpp tiles of 8 bytes the block is 64 tiles; one type only.
  run = RunTilesCommandLine(Args{"find", rom, "--format", "1bpp", "--compressed", "rle"});
  EXPECT_EQ(run.Output, Line(blocks[1]));
  // The same image without the placed streams: finding nothing is a success with empty output, not
  // an error.
  const std::string plain = dir.Write("plain.gba", original);
  run = RunTilesCommandLine(Args{"find", plain});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
}

TEST_F(CompressedTiles, ExportShowsTheStreamsDecompressedTiles) {
  for (const Block& b : blocks) {
    for (const std::string kind : {"bmp", "png"}) {
      SCOPED_TRACE(std::string(CompressionTypeName(b.Kind)) + " to " + kind);
      // The block's plain tiles in a file of their own, exported without --compressed. This takes
      // the ordinary path through the tool and gives the picture that the compressed export has to
      // equal byte for byte.
      const std::string raw = dir.Write("raw.bin", b.Tiles);
      TilesRun run = RunTilesCommandLine(Args{"export", raw, "--format", "gba", "--offset", "0",
                                              "--columns", "8", "-o", At("plain." + kind)});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      // The offset goes in as decimal text here, 1024 for the first block, while other tests pass
      // it as 0x400, so both notations are exercised.
      run = RunTilesCommandLine(Args{"export", rom, "--format", "gba", "--offset",
                                     std::to_string(b.Offset), "--compressed",
                                     CompressionTypeName(b.Kind), "--columns", "8", "-o",
                                     At("block." + kind)});
      ASSERT_EQ(run.ExitCode, 0) << run.Error;
      EXPECT_EQ(run.Error, "");
      EXPECT_TRUE(test::ReadFileBytes(At("block." + kind)) == test::ReadFileBytes(At("plain." + kind)));
      // The PNG is made straight from the decompressed tile bytes.
      EXPECT_TRUE(test::ReadFileBytes(At("block." + kind)) ==
                  (kind == "bmp" ? WriteBmp8(PictureOf(b.Tiles)) : WritePng(PictureOf(b.Tiles)).bytes));
    }
  }
}

TEST_F(CompressedTiles, ImportWritesTheStrokeBackCompressedInTheOldRoom) {
  for (const Block& b : blocks) {
    SCOPED_TRACE(CompressionTypeName(b.Kind));
    // Puts the ROM back as it was, since the previous pass imported into this same file. Without
    // it the earlier block's changes would show up as differences from image below.
    dir.Write("game.gba", image);
    // A stroke that fills the first tile with colour 15: plainer data, so
    // that the stream still fits (a row across it made the LZ77 one a byte
    // too long).
    IndexedPicture picture = PictureOf(b.Tiles);
    // The picture is 8 tiles wide, 64 pixels, so the first 8 pixels of its first 8 rows are
    // exactly tile 0.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) picture.Pixels[size_t(y * picture.Width + x)] = 15;
    const std::string in = dir.Write("stroke.bmp", WriteBmp8(picture));
    const TilesRun run = RunTilesCommandLine(Args{"import", rom, "--format", "gba", "--offset",
                                                  std::to_string(b.Offset), "--compressed",
                                                  CompressionTypeName(b.Kind), "-i", in});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");

    Bytes stroked = b.Tiles;
    // Two 4-bit pixels share a byte, so colour 15 twice is 0xFF, and the 64 pixels of the tile
    // take 32 such bytes.
    std::fill_n(stroked.begin(), 32, 0xFF);  // tile 0
    const Bytes saved = test::ReadFileBytes(rom);
    // The reference decoder gets everything from the block to the end of the file, so it must find
    // the stream's end by itself. Used is the number of bytes it took.
    const auto theirs = test::ReferenceDecodeStream(Bytes(saved.begin() + b.Offset, saved.end()));
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->Out == stroked);
    // Outside the stream and its padding, only the header's check byte moved.
    Bytes expected = image;
    // Measured from the new stream, not the old one: if the new one is shorter, the bytes after
    // its padding must still be those of image.
    const int64_t end = b.Offset + PaddedStreamLength(int64_t(theirs->Used));
    ASSERT_LE(end, b.Offset + PaddedStreamLength(int64_t(b.Stream.size())));
    // The new stream's bytes are taken over as saved, because decoding them has already shown that
    // they are right. The comparison below then judges the rest of the file.
    std::copy(saved.begin() + b.Offset, saved.begin() + end, expected.begin() + b.Offset);
    FixGbaChecksum(expected);
    EXPECT_TRUE(saved == expected);
  }
}

TEST_F(CompressedTiles, AStreamThatNoLongerFitsIsRefusedWithItsLengths) {
  // Noise instead of the LZ77 block's tiles: far longer once compressed.
  IndexedPicture noise = PictureOf(blocks[0].Tiles);
  const Bytes random = test::RandomBytes(noise.Pixels.size(), 5);
  // Keeps the low four bits, since a GBA tile has colours 0 to 15: 0xA7 becomes 7.
  for (size_t i = 0; i < random.size(); ++i) noise.Pixels[i] = random[i] & 15;
  const std::string in = dir.Write("noise.bmp", WriteBmp8(noise));
  // Turns the noise into tile bytes in memory and encodes them, which gives the length the tool
  // must report without running the tool.
  Bytes wanted(blocks[0].Tiles.size());
  ASSERT_TRUE(ImportTiles(wanted, tfGBA, 0, std::nullopt, noise, in).Error.empty());
  const int64_t length = int64_t(EncodeStream(Type::Lz77, wanted)->size());
  const int64_t room = PaddedStreamLength(int64_t(blocks[0].Stream.size()));
  // If the noise did fit, the import would rightly succeed and the checks below would test
  // nothing.
  ASSERT_GT(length, room);

  // Taken after noise.bmp is written, or the input picture itself would count as a change.
  const auto before = Snapshot(dir.Path());
  const TilesRun run = RunTilesCommandLine(Args{"import", rom, "--format", "gba", "--offset",
                                                "0x400", "--compressed", "lz77", "-i", in});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Error, "vorbelle-tiles: η νέα ροή lz77 έχει " + std::to_string(length) +
                           " bytes, " + std::to_string(length - room) + " περισσότερα από τα " +
                           std::to_string(room) +
                           " που πιάνει η παλιά στη θέση 0x400 (1024), και δεν χωράει· το ROM "
                           "δεν άλλαξε\n");
  EXPECT_TRUE(Snapshot(dir.Path()) == before);
}

TEST_F(CompressedTiles, EveryRefusalSaysWhyAndWritesNothing) {
  // Ends one byte before the LZ77 stream does: its start is whole and still declares 2048 bytes,
  // but the data runs out.
  Bytes cut(image.begin(), image.begin() + 0x0400 + long(blocks[0].Stream.size()) - 1);
  const std::string shortRom = dir.Write("short.gba", cut);
  // 80 tiles make 8 × 10 and need 2560 bytes, 16 tiles more than the 2048 bytes the LZ77 block
  // decompresses to.
  const std::string wide = dir.Write("wide.bmp", WriteBmp8(PictureOf(Bytes(32 * 80, 0x11))));
  const std::string out = At("out.png");
  struct Case {
    Args args;
    std::string error;
  };
  // 0x2278 is 8824, the ROM's size and so the first offset outside it. Limits on tiles count
  // within the decompressed bytes, hence position 0x0 in those messages. In the last case the
  // picture is also too big for the block, yet the wrong type is what must be reported.
  const Case cases[] = {
      {{"export", rom, "--format", "gba", "--offset", "0x400", "--compressed", "rle", "-o", out},
       "στη θέση 0x400 (1024) δεν αρχίζει ροή rle: το πρώτο byte είναι 0x10, ροή lz77, όχι 0x30"},
      {{"export", rom, "--format", "gba", "--offset", "0x1E00", "--compressed", "lz77", "-o", out},
       "στη θέση 0x1E00 (7680) δεν αρχίζει ροή lz77: το πρώτο byte είναι 0x00, κανενός τύπου, "
       "όχι 0x10"},
      {{"export", shortRom, "--format", "gba", "--offset", "0x400", "--compressed", "lz77", "-o",
        out},
       "η ροή lz77 στη θέση 0x400 (1024) τελειώνει πριν από τα 2048 bytes που δηλώνει"},
      {{"export", rom, "--format", "gba", "--offset", "0x2278", "--compressed", "lz77", "-o", out},
       "η θέση 0x2278 (8824) είναι στο τέλος ή πέρα από το τέλος του ROM, που έχει 8824 bytes"},
      {{"export", rom, "--format", "gba", "--offset", "0x400", "--compressed", "lz77", "--tiles",
        "80", "-o", out},
       "στα αποσυμπιεσμένα bytes της ροής lz77 στη θέση 0x400 (1024): από τη θέση 0x0 (0) ως το "
       "τέλος του ROM χωρούν 64 πλακίδια της μορφής gba, όχι 80"},
      {{"import", rom, "--format", "gba", "--offset", "0x400", "--compressed", "lz77", "-i", wide},
       "στα αποσυμπιεσμένα bytes της ροής lz77 στη θέση 0x400 (1024): τα 8 × 10 πλακίδια της "
       "μορφής gba της εικόνας '" +
           wide +
           "', σε σειρές των 8, φτάνουν πέρα από το τέλος του ROM: από τη θέση 0x0 (0) "
           "χρειάζονται 2560 bytes και ως το τέλος υπάρχουν 2048"},
      {{"import", rom, "--format", "gba", "--offset", "0xC00", "--compressed", "huffman8", "-i",
        wide},
       "στη θέση 0xC00 (3072) δεν αρχίζει ροή huffman8: το πρώτο byte είναι 0x30, ροή rle, όχι "
       "0x28"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Taken anew for each case. No case may leave out.png behind, so a refused export that had
    // already created its output would be noticed.
    const auto before = Snapshot(dir.Path());
    const TilesRun run = RunTilesCommandLine(c.args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Error, "vorbelle-tiles: " + c.error + "\n");
    EXPECT_TRUE(Snapshot(dir.Path()) == before) << "something was written";
  }
}

TEST_F(CompressedTiles, AFilterIsReadButNotWritten) {
  const Bytes tiles(blocks[1].Tiles);
  const Bytes filter = test::Difference(tiles, 2);
  Bytes withFilter = image;
  // The 512 bytes of tiles and the stream's header reach past 0x1E00, over the zero word placed
  // there, which this test does not use. The copy goes into withFilter, so image stays as it was.
  std::copy(filter.begin(), filter.end(), withFilter.begin() + 0x1C00);
  const std::string file = dir.Write("filter.gba", withFilter);
  TilesRun run = RunTilesCommandLine(Args{"export", file, "--format", "gba", "--offset", "0x1C00",
                                          "--compressed", "diff16", "--columns", "8", "-o",
                                          At("f.bmp")});
  ASSERT_EQ(run.ExitCode, 0) << run.Error;
  EXPECT_TRUE(test::ReadFileBytes(At("f.bmp")) == WriteBmp8(PictureOf(tiles)));
  run = RunTilesCommandLine(Args{"import", file, "--format", "gba", "--offset", "0x1C00",
                                 "--compressed", "diff16", "-i", At("f.bmp")});
  // Exit code 2, not the 1 of the refusals above. The picture is the one just exported from this
  // very place, so its size or format cannot be the reason: the type itself is turned down for
  // import.
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(test::ReadFileBytes(file) == withFilter);
}

}  // namespace
}  // namespace vorbelle
