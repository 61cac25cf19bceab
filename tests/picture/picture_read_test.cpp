// The reader without any toolkit: nothing it reads, broken or whole, prints a
// word, and the ways bitmaps and PNGs in the wild are laid out read as the
// editor has always read them.

#include "picture/picture_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture_write.h"
#include "picture/png_test_maker.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;
using Status = PictureReadResult::Status;

const std::vector<RgbQuad> kRow = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};

// A 16 x 2 paletted PNG of four colours with its chunks as given after IHDR.
Bytes PalettedPng(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes png = test::PngStart(16, 2, 8, 3);
  for (const auto& [type, data] : chunks) test::PutChunk(png, type, data);
  test::PutChunk(png, "IEND", {});
  return png;
}

Bytes Compressed(const Bytes& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

// Two rows of 16 indexes 0..3 and 5 (beyond a four-colour table), each after its filter byte.
Bytes Rows() {
  Bytes raw;
  for (int y = 0; y < 2; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 16; ++x) raw.push_back(uint8_t(x == 15 ? 5 : (x + y) % 4));
  }
  return raw;
}

// Runs f with standard error going to a file; what was written there.
template <class F>
std::string StandardErrorOf(F&& f) {
  test::TempDir dir;
  const std::string path = dir.Write("stderr", {});
  std::fflush(stderr);
  const int saved = ::dup(2);
  std::FILE* to = std::fopen(path.c_str(), "w");
  ::dup2(::fileno(to), 2);
  f();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(to);
  const Bytes written = test::ReadFileBytes(path);
  return std::string(written.begin(), written.end());
}

TEST(ReadPicture, NothingReadPrintsAWordAndAMisplacedTransparencyIsRead) {
  const Bytes plte = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const Bytes idat = Compressed(Rows());
  Bytes badCrc = PalettedPng({{"PLTE", plte}, {"IDAT", idat}});
  badCrc[badCrc.size() - 12 - 5] ^= 1;  // the IDAT's CRC
  Bytes cut = PalettedPng({{"PLTE", plte}, {"IDAT", Bytes(idat.begin(), idat.end() - 6)}});
  const struct {
    const char* name;
    Bytes file;
    Status status;
  } cases[] = {
      {"tRNS before PLTE", PalettedPng({{"tRNS", {0}}, {"PLTE", plte}, {"IDAT", idat}}), Status::Ok},
      {"tRNS after IDAT", PalettedPng({{"PLTE", plte}, {"IDAT", idat}, {"tRNS", {0}}}), Status::Ok},
      {"two PLTE", PalettedPng({{"PLTE", plte}, {"PLTE", plte}, {"IDAT", idat}}), Status::Failed},
      {"IDAT checksum", badCrc, Status::Failed},
      {"pixels cut short", cut, Status::Failed},
      {"no PLTE", PalettedPng({{"IDAT", idat}}), Status::Failed},
      {"pixels not zlib", PalettedPng({{"PLTE", plte}, {"IDAT", Bytes(20, 7)}}), Status::Failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureReadResult r;
    EXPECT_EQ(StandardErrorOf([&] { r = ReadPicture(c.file, kRow); }), "");
    EXPECT_EQ(r.status, c.status) << r.error;
    if (c.status == Status::Failed) {
      EXPECT_TRUE(r.error == "τα δεδομένα της εικόνας είναι άκυρα" ||
                  r.error == "το αρχείο τελειώνει πριν από τα pixels της εικόνας")
          << r.error;
    } else {
      // Every index as the file has it, 5 included; the table's colours, black past them.
      const Bytes raw = Rows();
      ASSERT_EQ(r.picture.Pixels.size(), 32u);
      for (size_t i = 0; i < 32; ++i) EXPECT_EQ(r.picture.Pixels[i], raw[1 + i + i / 16]) << i;
      EXPECT_EQ(r.picture.Colours[1].rgbRed, 255);
      EXPECT_EQ(r.picture.Colours[5].rgbRed + r.picture.Colours[5].rgbGreen + r.picture.Colours[5].rgbBlue, 0);
    }
  }
}

void PutLittle32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bitmap with a 40-byte header (or another header size laid out the same
// way), `colours` table entries of colour i = (i, 2i, 3i), clrUsed as given,
// the pixels at pixelsAt (0: right after the table) and the data.
Bytes Bitmap(int32_t width, int32_t height, int bits, uint32_t compression, int colours, uint32_t used,
             const Bytes& data, uint32_t pixelsAt = 0, uint32_t header = 40) {
  Bytes b(14 + header + 4 * size_t(colours), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLittle32(b, 10, pixelsAt ? pixelsAt : uint32_t(b.size()));
  PutLittle32(b, 14, header);
  PutLittle32(b, 18, uint32_t(width));
  PutLittle32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = uint8_t(bits);
  PutLittle32(b, 30, compression);
  PutLittle32(b, 46, used);
  for (int i = 0; i < colours; ++i) {
    b[14 + header + 4 * size_t(i)] = uint8_t(3 * i);
    b[15 + header + 4 * size_t(i)] = uint8_t(2 * i);
    b[16 + header + 4 * size_t(i)] = uint8_t(i);
  }
  b.insert(b.end(), data.begin(), data.end());
  PutLittle32(b, 2, uint32_t(b.size()));
  return b;
}

TEST(ReadPicture, BitmapsReadAsTheyAlwaysWere) {
  using Grid = std::vector<Bytes>;  // rows top to bottom
  const Bytes four = {1, 2, 3, 4};
  const struct Case {
    const char* name;
    Bytes file;
    Status status;
    Grid pixels;
    int colour;  // a table entry to look at, its red, green and blue
    std::array<uint8_t, 3> shows;
  } cases[] = {
      // The table: longer than the bits index, cut short, or more than 256.
      {"4 bits, a table of 17", Bitmap(8, 1, 4, 0, 17, 17, {0x12, 0x34, 0x56, 0x78}), Status::Ok,
       {{1, 2, 3, 4, 5, 6, 7, 8}}, 16, {16, 32, 48}},
      {"1 bit, a table of 3: two kept", Bitmap(8, 1, 1, 0, 3, 3, {0x55, 0, 0, 0}), Status::Ok,
       {{0, 1, 0, 1, 0, 1, 0, 1}}, 2, {0, 0, 0}},
      {"1 bit, a table of 1: white second", Bitmap(8, 1, 1, 0, 1, 1, {0x55, 0, 0, 0}), Status::Ok,
       {{0, 1, 0, 1, 0, 1, 0, 1}}, 1, {255, 255, 255}},
      {"8 bits, 5 of 256", Bitmap(4, 1, 8, 0, 5, 5, four), Status::Ok, {four}, 9, {0, 0, 0}},
      {"8 bits, a table of 257", Bitmap(4, 1, 8, 0, 257, 257, four), Status::Failed, {}, 0, {}},
      // The pixels never start inside the table.
      {"pixel offset 0", Bitmap(4, 1, 8, 0, 4, 4, four, 0 + 1), Status::Ok, {four}, 3, {3, 6, 9}},
      {"pixel offset inside the table", Bitmap(4, 1, 8, 0, 4, 4, four, 60), Status::Ok, {four}, 3, {3, 6, 9}},
      // Header sizes: 40, 64, 108 and 124 are the information header; others the old one.
      {"header of 64", Bitmap(4, 1, 8, 0, 4, 4, four, 0, 64), Status::Ok, {four}, 2, {2, 4, 6}},
      {"header of 52", Bitmap(4, 1, 8, 0, 4, 4, four, 0, 52), Status::Failed, {}, 0, {}},
      // Two planes.
      {"two planes", [&] {
         Bytes b = Bitmap(4, 1, 8, 0, 4, 4, four);
         b[26] = 2;
         return b;
       }(), Status::Failed, {}, 0, {}},
      // RLE8: a run goes on into the row below; a delta stops at the edges;
      // an absolute run with the picture full is read as commands.
      {"RLE8 run past its row", Bitmap(16, 2, 8, 1, 8, 8, {0, 0, 20, 5, 0, 1}), Status::Ok,
       {Bytes(16, 5), {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 0, {0, 0, 0}},
      {"RLE8 delta past the edges", Bitmap(16, 2, 8, 1, 8, 8, {0, 2, 30, 9, 2, 3, 0, 1}), Status::Ok,
       {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 0,
       {0, 0, 0}},
      {"RLE8 absolute run with the picture full",
       Bitmap(16, 2, 8, 1, 8, 8, {0, 0, 32, 7, 0, 4, 0, 0, 2, 9, 0, 1}), Status::Ok,
       {Bytes(16, 7), Bytes(16, 7)}, 0, {0, 0, 0}},
      {"RLE8 absolute run cut short", Bitmap(16, 2, 8, 1, 8, 8, {0, 10, 1, 2, 3}), Status::Failed, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureReadResult r = ReadPicture(c.file, {});
    ASSERT_EQ(r.status, c.status) << r.error;
    if (c.status != Status::Ok) continue;
    ASSERT_EQ(size_t(r.picture.Height), c.pixels.size());
    for (int32_t y = 0; y < r.picture.Height; ++y)
      EXPECT_EQ(Bytes(r.picture.Pixels.begin() + y * r.picture.Width,
                      r.picture.Pixels.begin() + (y + 1) * r.picture.Width),
                c.pixels[size_t(y)])
          << y;
    const RgbQuad& shown = r.picture.Colours[size_t(c.colour)];
    EXPECT_EQ((std::array<uint8_t, 3>{shown.rgbRed, shown.rgbGreen, shown.rgbBlue}), c.shows);
  }
}

TEST(ReadPicture, BitFieldsScaleAsTheyAlwaysDid) {
  // Each field's value v times 256 / (its largest + 1): 5 bits shift by 3, 6
  // by 2, a 10-bit field gives 0; a field of all 32 bits is refused.
  const auto One = [](std::array<uint32_t, 3> masks, uint32_t pixel) {
    Bytes b = Bitmap(1, 1, 32, 3, 0, 0, {});
    b.resize(b.size() + 12);
    for (int i = 0; i < 3; ++i) PutLittle32(b, 54 + 4 * size_t(i), masks[size_t(i)]);
    PutLittle32(b, 10, 66);
    b.insert(b.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16), uint8_t(pixel >> 24)});
    return ReadPicture(b, {});
  };
  const struct {
    std::array<uint32_t, 3> masks;
    uint32_t pixel;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {{0xF800, 0x07E0, 0x001F}, 0xFFFF, {248, 252, 248}},
      {{0x7C00, 0x03E0, 0x001F}, 0x0421, {8, 8, 8}},
      {{0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFFFF, {0, 0, 0}},
      {{0x1C0, 0x38, 0x7}, 0x1FF, {224, 224, 224}},
      {{0xFF0000, 0, 0xFF}, 0xFFFFFFFF, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixel);
    const PictureReadResult r = One(c.masks, c.pixel);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    const RgbQuad& shown = r.picture.Colours[r.picture.Pixels[0]];
    EXPECT_EQ((std::array<uint8_t, 3>{shown.rgbRed, shown.rgbGreen, shown.rgbBlue}), c.rgb);
  }
  EXPECT_EQ(One({0xFFFFFFFF, 0xFF00, 0xFF}, 0).status, Status::Failed);
}

TEST(ReadPicture, OneBitGreyIsWhiteFirstAndOtherGreysKeepTheirLevels) {
  const struct {
    uint8_t depth;
    Bytes row;  // packed, after the filter byte
    Bytes indexes;
    std::vector<uint8_t> reds;  // colours 0, 1, ...
  } cases[] = {
      {1, {0, 0x5F}, {1, 0, 1, 0, 0, 0, 0, 0}, {255, 0}},
      {2, {0, 0x1B, 0xE4}, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 85, 170, 255}},
      {4, {0, 0x0F, 0x5A, 0x12, 0x34}, {0, 15, 5, 10, 1, 2, 3, 4}, {0, 17, 34, 51}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.depth));
    Bytes png = test::PngStart(8, 1, c.depth, 0);
    test::PutChunk(png, "IDAT", Compressed(c.row));
    test::PutChunk(png, "IEND", {});
    const PictureReadResult r = ReadPicture(png, kRow);
    ASSERT_EQ(r.status, Status::Ok) << r.error;
    EXPECT_EQ(r.picture.Pixels, c.indexes);
    for (size_t i = 0; i < c.reds.size(); ++i) EXPECT_EQ(r.picture.Colours[i].rgbRed, c.reds[i]) << i;
  }
}

}  // namespace
}  // namespace vorbelle
