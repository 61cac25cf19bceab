// Switching a ROM view's tile format: the scroll range, the byte counts and
// the Format menu.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QImage>
#include <QMenu>
#include <QScrollBar>

#include "palette/colour.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;

// Switches the tile format of open images, by the Format menu or by SetFormat, and checks what
// follows from it. A format sets the bytes per tile, and from them come the page size and the
// scroll range; its minimum pushes up an offset that lies below it. The menu route also decodes
// the page and repaints, whereas SetFormat leaves both to its caller. Many tests keep one view
// through a table of cases, so they first put the format, offset or bytes back to a known start.
class FormatForm : public FormsTest {};

// Works on its own copy, so one plain image serves for several headers. The head must not be
// longer than the bytes, since it is copied over their start without a check.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> bytes, std::initializer_list<uint8_t> head) {
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

TEST_F(FormatForm, NesMinimumComesFromTheHeaderOfTheImage) {
  const std::vector<uint8_t> plain(40000, 0x11);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t minimum;
  };
  // With the four leading bytes in place, the sixth sets the minimum: 16 + 1 * 8192 = 8208, 16 + 2
  // * 8192 = 16400, and 16 for zero. One wrong leading byte, first or fourth, makes the image
  // headerless and the minimum 0.
  const Case cases[] = {
      {"one bank", WithHeader(plain, {0x4E, 0x45, 0x53, 0x1A, 2, 1}), 8208},
      {"two banks", WithHeader(plain, {0x4E, 0x45, 0x53, 0x1A, 2, 2}), 16400},
      {"no banks", WithHeader(plain, {0x4E, 0x45, 0x53, 0x1A, 2, 0}), 16},
      {"other first byte", WithHeader(plain, {0x4D, 0x45, 0x53, 0x1A, 2, 1}), 0},
      {"other fourth byte", WithHeader(plain, {0x4E, 0x45, 0x53, 0x1B, 2, 1}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TChildForm* view = Open("header.bin", c.bytes);
    ASSERT_NE(view, nullptr);
    view->MoveTo(100);
    ASSERT_EQ(view->Offset, 100);
    view->FormatItems[tfNES]->trigger();
    EXPECT_EQ(view->ScrollBar->minimum(), c.minimum);
    // A page is 256 tiles of 16 bytes, 4096 in sum, so the last offset that still fills a page is
    // 35,904.
    EXPECT_EQ(view->ScrollBar->maximum(), 40000 - 4096);
    // Offset 100 survives only where the minimum is lower: it stays for the headerless images and
    // moves to 16, 8208 or 16400 for the others.
    EXPECT_EQ(view->Offset, std::max(100, c.minimum));
    EXPECT_EQ(view->ScrollBar->value(), view->Offset);

    // An image named .NES starts there too.
    TChildForm* named = Open("header.nes", c.bytes);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->TileFormat, tfNES);
    EXPECT_EQ(named->Offset, c.minimum);
    view->RequestClose();
    named->RequestClose();
    ProcessEvents();
  }
}

TEST_F(FormatForm, OffsetBelowTheNewMinimumMovesUpOtherwiseStays) {
  struct Case {
    int32_t offset;
    TTileFormat format;
    int32_t expected;
  };
  // Offsets 511 and 512 test both sides of the SNES limit; 1000 lies above the limits tried with
  // it and must stay. SMS has no minimum that would move 100.
  const Case cases[] = {
      {100, tfSNES, 512},      {100, tfGenesis, 512},  {100, tfGameBoy, 0x150},
      {100, tfGBA, 0xC0},      {100, tfSNES3bpp, 512}, {100, tfSMS, 100},
      {1000, tfSNES, 1000},    {1000, tfGBA, 1000},    {511, tfSNES, 512},
      {512, tfGenesis, 512},
  };
  TChildForm* view = Open("move.bin", test::RandomBytes(0x10000, 1));
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " to " << int(c.format));
    // Leaves the format of the case before, whose minimum could keep MoveTo from reaching a low
    // offset such as 100.
    view->FormatItems[tf1bpp]->trigger();
    view->MoveTo(c.offset);
    ASSERT_EQ(view->Offset, c.offset);
    view->FormatItems[c.format]->trigger();
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    // The percentage is cut, not rounded: 1000 * 100 / 65536 gives 1, and 512 gives 0.
    EXPECT_EQ(MainForm->StatusPanel(1),
              QString::asprintf("Offset: %08X (%d%%)", unsigned(c.expected),
                                int(int64_t(c.expected) * 100 / 0x10000)));
  }
}

TEST_F(FormatForm, DepthChangeKeepsTheOffsetAndScalesTheByteCounts) {
  struct Case {
    TTileFormat format;
    int32_t bytesPerTile;
  };
  // A tile is 64 pixels, so its bytes are eight times the bits per pixel: 3 bits give 24 bytes, 4
  // bits give 32.
  const Case cases[] = {{tfNES, 16},     {tfGameBoy, 16}, {tfVirtualBoy, 16}, {tfNGPC, 16},
                        {tfSNES3bpp, 24}, {tf1bpp, 8},     {tfGBA, 32},        {tfSNES, 32}};
  TChildForm* view = Open("depth.smc", test::RandomBytes(0x10000, 2));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->TileFormat, tfSNES);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    // Each case starts from SNES at offset 1000, so the change measured is from 32 bytes per tile
    // to the case's own.
    view->FormatItems[tfSNES]->trigger();
    view->MoveTo(1000);
    ASSERT_EQ(view->Offset, 1000);
    ASSERT_EQ(view->BytesPerPage, 8192);
    view->FormatItems[c.format]->trigger();
    EXPECT_EQ(view->Offset, 1000);
    EXPECT_EQ(view->BytesPerTile, c.bytesPerTile);
    EXPECT_EQ(view->BytesPerRow, c.bytesPerTile * 16);
    EXPECT_EQ(view->BytesPerPage, c.bytesPerTile * 256);
    EXPECT_EQ(view->BitsPerPixel, c.bytesPerTile / 8);
    // For 16 bytes per tile this is 65,536 - 4,096 = 61,440; smaller tiles let the view scroll
    // further.
    EXPECT_EQ(view->ScrollBar->maximum(), 0x10000 - c.bytesPerTile * 256);
    // The bitmap holds its own copy of the format and sizes, which has to follow the view's or the
    // page would be decoded by the old layout.
    EXPECT_EQ(view->TileBitmap.Format, c.format);
    EXPECT_EQ(view->TileBitmap.BytesPerTile, c.bytesPerTile);
    EXPECT_EQ(view->TileBitmap.BitsPerPixel, c.bytesPerTile / 8);
    EXPECT_EQ(view->TileBitmap.SkipTiles, 0);
    EXPECT_EQ(view->TileBitmap.DecodeCols, 16);
    EXPECT_EQ(view->TileBitmap.DecodeRows, 16);
  }
}

TEST_F(FormatForm, ImageShorterThanPagePlusMinimumHasTheRange0To0) {
  struct Case {
    int32_t size;
    int32_t min, max, offset;
  };
  // The maximum is the size less a page of 8,192, as in 9,000 - 8,192 = 808. When that falls below
  // the minimum of 512, as 8,703 - 8,192 = 511 does, both ends become 0 and the header is shown
  // too.
  const Case cases[] = {
      {8300, 0, 0, 0},      // 8,300 - 8,192 - 512 < 0
      {8703, 0, 0, 0},
      {8704, 512, 512, 512},  // exactly one page after the header
      {9000, 512, 808, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TChildForm* view = Open("range.bin", test::RandomBytes(size_t(c.size), 3));
    ASSERT_NE(view, nullptr);
    // Starts off zero, so an offset of 0 afterwards shows that the collapsed range pulled the view
    // back.
    view->MoveTo(90);
    view->FormatItems[tfSNES]->trigger();
    EXPECT_EQ(view->ScrollBar->minimum(), c.min);
    EXPECT_EQ(view->ScrollBar->maximum(), c.max);
    EXPECT_EQ(view->Offset, c.offset);
    EXPECT_EQ(view->ScrollBar->value(), c.offset);
    // Opened as a 4 bpp image, it starts the same way.
    TChildForm* named = Open("range.smc", test::RandomBytes(size_t(c.size), 3));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->ScrollBar->maximum(), c.max);
    EXPECT_EQ(named->Offset, c.offset);
    view->RequestClose();
    named->RequestClose();
    ProcessEvents();
  }
}

TEST_F(FormatForm, FormatMenuIsOneRadioGroupOfTenTaggedItems) {
  TChildForm* view = Open("radio.gba", test::RandomBytes(0x10000, 4));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Format1->actions().size(), 10);
  int checked = 0;
  for (int f = 0; f < 10; ++f) {
    QAction* item = view->Format1->actions()[f];
    // The menu order, the index into FormatItems and the item's data are one and the same number,
    // the TTileFormat value. Moving an item in one place breaks the other two.
    EXPECT_EQ(item, view->FormatItems[size_t(f)]);
    EXPECT_EQ(item->data().toInt(), f);
    EXPECT_TRUE(item->isCheckable());
    ASSERT_NE(item->actionGroup(), nullptr);
    EXPECT_TRUE(item->actionGroup()->isExclusive());
    // Adds one for a checked item, so the sum shows that exactly one is checked.
    checked += item->isChecked();
  }
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(view->FormatItems[tfGBA]->isChecked());
}

TEST_F(FormatForm, FormatMenuNamesTheFormatAndDecodesThePageAgain) {
  struct Case {
    TTileFormat format;
    const char* status;
    std::vector<std::pair<int, uint8_t>> bytes;  // at offsets from the page start
    std::array<uint8_t, 8> row0;
  };
  // Each row gives a few bytes and the first eight pixels they decode to. Genesis reads the high
  // half of 0x12 first, giving 1, 2; GBA the low half, giving 2, 1. In the SNES case the planes
  // add up bit by bit: the second pixel has bits 1, 1, 0, 1 in 0xF0, 0xCC, 0xAA, 0xFF, so 1 + 2 +
  // 8 = 11.
  const Case cases[] = {
      {tfGenesis, "Genesis [4BPP]", {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {tfGBA, "GBA [4BPP]", {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}},
       {2, 1, 4, 3, 6, 5, 8, 7}},
      {tfVirtualBoy, "Virtual Boy [2BPP]", {{0, 0xE4}, {1, 0x1B}}, {0, 1, 2, 3, 3, 2, 1, 0}},
      {tfNGPC, "NGPC [2BPP]", {{0, 0x1B}, {1, 0xE4}}, {3, 2, 1, 0, 0, 1, 2, 3}},
      {tfNES, "NES [2BPP]", {{0, 0x80}, {8, 0x01}}, {1, 0, 0, 0, 0, 0, 0, 2}},
      {tfSNES, "SNES [4BPP]", {{0, 0xF0}, {1, 0xCC}, {16, 0xAA}, {17, 0xFF}},
       {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfSMS, "SMS [4BPP]", {{0, 0xF0}, {1, 0xCC}, {2, 0xAA}, {3, 0xFF}},
       {15, 11, 13, 9, 14, 10, 12, 8}},
      {tfSNES3bpp, "SNES [3BPP]", {{0, 0xF0}, {1, 0xCC}, {16, 0xAA}}, {7, 3, 5, 1, 6, 2, 4, 0}},
      {tfGameBoy, "Game Boy [2BPP]", {{0, 0xF0}, {1, 0xCC}}, {3, 3, 1, 1, 2, 2, 0, 0}},
      {tf1bpp, "Μονόχρωμο [1BPP] ", {{0, 0xA5}}, {1, 0, 1, 0, 0, 1, 0, 1}},
  };
  TChildForm* view = Open("menu.bin", std::vector<uint8_t>(0x10000, 0));
  ASSERT_NE(view, nullptr);
  view->MoveTo(512);  // at or above every format's minimum
  ASSERT_EQ(view->Offset, 512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // 64 bytes cover the largest tile, 32 bytes, so no byte of the case before is left in the
    // first tile.
    std::fill_n(view->RomData + 512, 64, 0);
    // Written straight into the image, past the edit functions: the view is not marked modified,
    // and the pixels can only change when the menu item decodes the page.
    for (const auto& [at, value] : c.bytes) view->RomData[512 + at] = value;
    view->FormatItems[c.format]->trigger();
    EXPECT_EQ(view->TileFormat, c.format);
    EXPECT_EQ(MainForm->StatusPanel(2), QString::fromUtf8(c.status));
    for (int f = 0; f < 10; ++f) EXPECT_EQ(view->FormatItems[size_t(f)]->isChecked(), f == c.format);
    EXPECT_EQ(view->Offset, 512);
    std::array<uint8_t, 8> row0{};
    // The bitmap keeps one byte per pixel, so its first eight bytes are the top row of the first
    // tile.
    std::copy_n(view->TileBitmap.Bits, 8, row0.begin());
    EXPECT_EQ(row0, c.row0);
    // The repaint shows the new pixels in the colours of palette row 0.
    for (int x = 0; x < 8; ++x) {
      const Bgr& colour = DefaultPalette[c.row0[size_t(x)]];
      // At zoom 3, pixel x covers columns 3x to 3x + 2, and 3x + 1 is its middle. The mask drops
      // the alpha byte, which qRgb sets to 255.
      EXPECT_EQ(view->BackBuffer.pixel(3 * x + 1, 1) & 0xFFFFFF,
                qRgb(colour.Red, colour.Green, colour.Blue) & 0xFFFFFF)
          << x;
    }
    EXPECT_FALSE(view->Modified);
  }
}

TEST_F(FormatForm, SetFormatLeavesDecodingToItsCaller) {
  TChildForm* view = Open("quiet.bin", test::RandomBytes(0x10000, 5));
  ASSERT_NE(view, nullptr);
  // A copy of the decoded pixels, since the bitmap's own buffer is what a decode would overwrite.
  const std::vector<uint8_t> before(view->TileBitmap.Bits,
                                    view->TileBitmap.Bits + view->TileBitmap.ImageSize);
  const QImage shown = view->BackBuffer.copy();
  view->SetFormat(tfGenesis);
  EXPECT_EQ(view->TileFormat, tfGenesis);
  EXPECT_EQ(view->Offset, 512);
  EXPECT_EQ(view->TileBitmap.Format, tfGenesis);
  EXPECT_EQ(MainForm->StatusPanel(1), QStringLiteral("Offset: 00000200 (0%)"));
  // The format and offset have already changed while pixels and screen are still the old ones; a
  // caller has to decode and repaint to bring them together.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), view->TileBitmap.Bits));
  EXPECT_EQ(view->BackBuffer, shown);
}

}  // namespace
}  // namespace vorbelle
