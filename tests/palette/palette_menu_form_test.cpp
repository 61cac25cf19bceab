// A ROM view's palette: the default at opening, the encoding and entry-count
// menus, and the row shown through the view's colour table.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QMenu>
#include <cstring>

#include "palette/colour.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using test::Scripted;

// The tests open ROM views, drive them through their menu actions as a user would, and compare the
// view's fields with what PalForm reports about its target. The helpers of PaletteMenuForm carry
// the shared checks: the row in the colour table, the checked actions of a menu, and the switch to
// another row. A row is counted in steps of the view's depth, so a change of format has to
// recompute it, while a change of encoding or entry count leaves the colours alone. This
// comparison also wants rgbReserved to be zero.
bool operator==(const RgbQuad& q, const Bgr& c) {
  return q.rgbBlue == c.Blue && q.rgbGreen == c.Green && q.rgbRed == c.Red && q.rgbReserved == 0;
}

class PaletteMenuForm : public FormsTest {
 protected:
  // The colour table holds the view's row: entry i is palette entry 2^bpp × row + i.
  static void ExpectRowInColourTable(const TChildForm* view) {
    // At 4 bits per pixel size is 16, so row 1 stands for palette entries 16 to 31.
    const int size = 1 << view->BitsPerPixel;
    // Only the first size entries are compared; what lies above them may be left over from a
    // deeper format.
    for (int i = 0; i < size; ++i)
      EXPECT_TRUE(view->TileBitmap.Info.bmiColors[size_t(i)] ==
                  view->Palette[size_t(size * view->PaletteRow + i)])
          << "entry " << i << " of row " << view->PaletteRow;
  }
  // Gives the checked actions in menu order. Comparing the result with a list of one therefore
  // proves both that the action is checked and that no other in the menu is.
  static std::vector<QAction*> Checked(const QMenu* menu) {
    std::vector<QAction*> checked;
    for (QAction* a : menu->actions())
      if (a->isChecked()) checked.push_back(a);
    return checked;
  }
  // Makes the view show another row, as the palette window hands it in.
  static void ShowRow(TChildForm* view, int32_t row) {
    // The row is set before FormActivate, and the ASSERT then shows that the palette window has
    // taken it over. A failed ASSERT leaves this helper only, so the calling test goes on.
    view->PaletteRow = row;
    view->FormActivate();
    ASSERT_EQ(PalForm->Target()->PaletteRow, row);
  }
};

TEST_F(PaletteMenuForm, OpeningWithoutPaletteFileGivesTheDefault) {
  // No palette file is written for this name, so the view has nothing but the default to take.
  TChildForm* view = Open("plain.smc", test::RandomBytes(0x10000, 1));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->PaletteFormat, pfRGB);
  EXPECT_EQ(view->PaletteEntrySize, 3);
  EXPECT_EQ(view->PaletteCount, 256);
  EXPECT_EQ(view->PaletteRow, 0);
  EXPECT_EQ(view->FGIndex, 1);
  EXPECT_EQ(view->BGIndex, 0);
  EXPECT_FALSE(view->PaletteModified);
  EXPECT_EQ(view->Palette, DefaultPalette);
  EXPECT_EQ(Checked(view->Format2), std::vector<QAction*>{view->RGB1});
  // Item i of the menu stands for 16 << i entries, so item 4 is 256.
  EXPECT_EQ(Checked(view->Entries1), std::vector<QAction*>{view->EntriesItems[4]});
  EXPECT_EQ(view->EntriesItems[4]->text(), QStringLiteral("&256"));
  // A few fixed entries of the default, blue, green, red.
  EXPECT_EQ(view->Palette[1], (Bgr{99, 207, 99}));
  EXPECT_EQ(view->Palette[15], (Bgr{0, 220, 131}));
  EXPECT_EQ(view->Palette[17], (Bgr{255, 255, 255}));
  EXPECT_EQ(view->Palette[255], (Bgr{85, 48, 128}));
  ExpectRowInColourTable(view);
  // Row 0 fills the first 16 entries of the table; the others must be black with a zero reserved
  // byte.
  for (size_t i = 16; i < 256; ++i)
    EXPECT_TRUE(view->TileBitmap.Info.bmiColors[i] == (Bgr{0, 0, 0})) << i;
}

TEST_F(PaletteMenuForm, PaletteFileOfTheSameNameIsTriedFirst) {
  TPalette own{};
  // Blue runs from 0 to 248 in steps of 8, and 0x40 and 0x80 are multiples of 8 too, so five bits
  // a channel lose nothing. Entry 5 is blue 40, green 64, red 128 before and after the file.
  for (size_t i = 0; i < own.size(); ++i) own[i] = {uint8_t(8 * (i % 32)), 0x40, 0x80};
  dir.Write("styled.VRP", WriteVrpFile(own, pfBGR15, 32));
  TChildForm* view = Open("styled.smc", test::RandomBytes(0x10000, 2));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->PaletteFormat, pfBGR15);
  EXPECT_EQ(view->PaletteCount, 32);
  EXPECT_EQ(view->Palette[5], own[5]);
  EXPECT_NE(view->Palette, DefaultPalette);
  EXPECT_EQ(Checked(view->Format2), std::vector<QAction*>{view->SNES2});
  EXPECT_EQ(Checked(view->Entries1), std::vector<QAction*>{view->EntriesItems[1]});
  // Finding and reading the file must not bring up a message.
  EXPECT_TRUE(Scripted().Messages.empty());
}

// A palette file beside the image whose extension is in lower case is found
// too; a missing one leaves the derived upper-case name for the first save.
TEST_F(PaletteMenuForm, LowerCasePaletteFileOfTheSameNameIsFound) {
  TPalette own{};
  // One entry that differs from its black neighbours is enough to tell the file's palette from the
  // default.
  own[1] = {1, 2, 3};
  dir.Write("lower.vrp", WriteVrpFile(own, pfRGB, 16));
  TChildForm* found = Open("lower.nes", test::RandomBytes(0x8000, 3));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->PaletteCount, 16);
  EXPECT_EQ(found->Palette[1], own[1]);
  // The name kept is the one found on disk, in its own case, not the derived upper-case one.
  EXPECT_EQ(found->PaletteFileName, PathOf("lower.vrp"));

  TChildForm* missing = Open("none.nes", test::RandomBytes(0x8000, 4));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->Palette, DefaultPalette);
  EXPECT_EQ(missing->PaletteFileName, PathOf("none.VRP"));
}

TEST_F(PaletteMenuForm, EncodingMenuSetsTheFormatAndPlacesTheCheck) {
  TChildForm* view = Open("enc.bin", test::RandomBytes(0x10000, 3));
  ASSERT_NE(view, nullptr);
  // Pointers to members let a row name two actions of the view: the one triggered and the one that
  // carries the check afterwards. They differ for GBC2 and GBA2, which share pfBGR15 with SNES2,
  // where the check goes.
  struct Case {
    QAction* TChildForm::*item;
    int tag;
    TPaletteFormat format;
    int32_t entrySize;
    QAction* TChildForm::*checked;
  };
  // Each row starts from the format the row before it left, and the order makes every trigger a
  // real change: from pfRGB at opening to pfBGR15, pfNES, pfBGR15, pfRGB, pfBGR15 and pfRGB again.
  const Case cases[] = {
      {&TChildForm::GBC2, 2, pfBGR15, 2, &TChildForm::SNES2},
      {&TChildForm::NES2, 1, pfNES, 1, &TChildForm::NES2},
      {&TChildForm::GBA2, 2, pfBGR15, 2, &TChildForm::SNES2},
      {&TChildForm::RGB1, 0, pfRGB, 3, &TChildForm::RGB1},
      {&TChildForm::SNES2, 2, pfBGR15, 2, &TChildForm::SNES2},
      {&TChildForm::RGB1, 0, pfRGB, 3, &TChildForm::RGB1},
  };
  for (const Case& c : cases) {
    QAction* item = view->*c.item;
    SCOPED_TRACE(item->text().toStdString());
    EXPECT_EQ(item->data().toInt(), c.tag);
    item->trigger();
    EXPECT_EQ(view->PaletteFormat, c.format);
    EXPECT_EQ(view->PaletteEntrySize, c.entrySize);
    EXPECT_EQ(Checked(view->Format2), std::vector<QAction*>{view->*c.checked});
    // The encoding decides how entries are stored, so neither the colours nor their count may move
    // with it.
    EXPECT_EQ(view->Palette, DefaultPalette);
    EXPECT_EQ(view->PaletteCount, 256);
  }
}

TEST_F(PaletteMenuForm, EntryCountMenuSetsTheCountAndRow0AndKeepsTheColours) {
  TChildForm* view = Open("count.smc", test::RandomBytes(0x10000, 4));
  ASSERT_NE(view, nullptr);
  // The last pair goes from 256 back to 16, so the count is also seen to shrink.
  const std::pair<int, int> cases[] = {{0, 16}, {1, 32}, {2, 64}, {3, 128}, {4, 256}, {0, 16}};
  for (const auto& [index, count] : cases) {
    SCOPED_TRACE(count);
    // Row 2 is shown anew before each trigger; without it the row would already be 0 and its reset
    // could not be seen.
    ShowRow(view, 2);
    QAction* item = view->EntriesItems[size_t(index)];
    EXPECT_EQ(item->data().toInt(), count);
    item->trigger();
    EXPECT_EQ(view->PaletteCount, count);
    EXPECT_EQ(view->PaletteRow, 0);
    // ShowRow is not called again here, so the menu action itself has to bring the palette window
    // up to date.
    EXPECT_EQ(PalForm->Target()->PaletteRow, 0);
    EXPECT_EQ(PalForm->Target()->PaletteEntryCount(), count);
    EXPECT_EQ(Checked(view->Entries1), std::vector<QAction*>{item});
    EXPECT_EQ(view->Palette, DefaultPalette);  // entries past the count keep their colours
    ExpectRowInColourTable(view);
  }
}

TEST_F(PaletteMenuForm, ShallowerFormatLeavesTheRestOfTheColourTable) {
  TChildForm* view = Open("table.smc", test::RandomBytes(0x10000, 5));
  ASSERT_NE(view, nullptr);
  ShowRow(view, 1);
  // The lambda returns a copy, so each snapshot stays as it was while the view's table changes.
  const auto table = [view] { return view->TileBitmap.Info.bmiColors; };
  const std::array<RgbQuad, 256> at4bpp = table();
  for (size_t i = 0; i < 16; ++i) EXPECT_TRUE(at4bpp[i] == DefaultPalette[16 + i]) << i;

  view->FormatItems[tfNES]->trigger();  // row 1 of 16 becomes row 4 of 4
  ASSERT_EQ(view->PaletteRow, 4);
  const std::array<RgbQuad, 256> at2bpp = table();
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(at2bpp[i] == DefaultPalette[16 + i]) << i;
  // Only four entries belong to the new depth. The bytes of the others, the reserved one included,
  // must be those of the 4-bit table.
  for (size_t i = 4; i < 256; ++i)
    EXPECT_EQ(std::memcmp(&at2bpp[i], &at4bpp[i], sizeof(RgbQuad)), 0) << i;

  ShowRow(view, 7);  // entries 28..31
  const std::array<RgbQuad, 256> row7 = table();
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(row7[i] == DefaultPalette[28 + i]) << i;
  // Entries 4 to 15 still come from the first row shown, palette entries 20 to 31, after two
  // changes at the shallower depth.
  for (size_t i = 4; i < 16; ++i) EXPECT_TRUE(row7[i] == DefaultPalette[16 + i]) << i;
}

TEST_F(PaletteMenuForm, DepthChangeKeepsTheFirstColourOfTheRow) {
  struct Step {
    TTileFormat format;
    int32_t row;
  };
  struct Case {
    const char* name;
    int32_t startRow;
    std::vector<Step> steps;
  };
  // The new row is the old row's first entry divided by the new row size, rounded down. Row 3 of
  // 16 starts at entry 48, which is row 12 of 4. Row 5 of 4 starts at 20, and 20 / 16 gives row 1.
  // In the last case, row 127 of 2 starts at 254, which gives row 63 of 4 (entry 252), row 15 of
  // 16 (entry 240) and row 120 of 2.
  const Case cases[] = {
      {"a.smc", 3, {{tfNES, 12}}},
      {"b.smc", 15, {{tf1bpp, 120}, {tfSNES, 15}}},
      {"c.gb", 5, {{tfSNES, 1}}},  // entry 20 comes back as 16
      {"d.gb", 5, {{tfVirtualBoy, 5}, {tfNGPC, 5}}},
      {"e.smc", 3, {{tfSNES3bpp, 6}, {tfGenesis, 3}, {tfGBA, 3}}},
      {"f.bin", 127, {{tfGameBoy, 63}, {tfSMS, 15}, {tf1bpp, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = Open(c.name, test::RandomBytes(0x10000, 6));
    ASSERT_NE(view, nullptr);
    ShowRow(view, c.startRow);
    // Steps build on each other: what one rounds away, a later one does not bring back.
    for (const Step& s : c.steps) {
      SCOPED_TRACE(testing::Message() << "to format " << int(s.format));
      view->FormatItems[s.format]->trigger();
      EXPECT_EQ(view->PaletteRow, s.row);
      EXPECT_EQ(PalForm->Target()->PaletteRow, s.row);
      EXPECT_EQ(PalForm->Target()->PaletteBitsPerPixel(), view->BitsPerPixel);
      ExpectRowInColourTable(view);
    }
    // The view is closed and the pending events are handled before the next case opens its own.
    view->RequestClose();
    ProcessEvents();
  }
}

}  // namespace
}  // namespace vorbelle
