// vorbelle-tiles against the editor: the same block of a real image, exported
// by the view's Edit menu and by the batch tool, gives the same picture.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/format_names.h"
#include "batch/tiles_command.h"
#include "image/file_name.h"
#include "image/header_fix.h"
#include "palette/pal_form.h"
#include "palette/palette_file.h"
#include "palette/updown_widget.h"
#include "picture/bmp_write.h"
#include "picture/picture_format.h"
#include "picture/png_test_decoder.h"
#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::FormsTest;
using Bytes = std::vector<uint8_t>;

// Selects cells (0, 0) to (right, bottom) with a right drag, as the user's hand makes it.
void SelectFromTheCorner(TChildForm* v, int right, int bottom) {
  // Both end cells belong to the selection: right 15 selects 16 columns, and bottom is therefore
  // passed as the row count less one.
  test::Mouse().Drag(v, test::Cell(v, 0, 0), v, test::Cell(v, right, bottom), Qt::RightButton);
}

// Where a case's colours come from. The editor gets VrpBeside without a dialog, from the file
// lying beside the image, and a save state through its load menu; the tool gets each of the three
// files through --palette.
enum class PaletteFrom { Default, VrpBeside, NesticleState, ZsnesState };

// One block exported by both programs. The extension of picture decides between BMP and PNG, and
// rowClicks is also the number the tool gets as --row, as each click is expected to move the
// palette by one row.
struct Case {
  const char* fixture;
  const char* name;  // in the test's folder; its extension picks the view's first format
  TTileFormat format;
  int32_t offset;
  int32_t rows;  // of 16 tiles
  const char* picture;
  PaletteFrom palette;
  int rowClicks;  // clicks on the palette window's up arrow
};

std::string Hex(int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// Colours no default palette entry has.
TPalette OddColours() {
  // The casts wrap modulo 256, so neighbouring entries keep differing: the first channel of entry
  // 51 is 256, stored as 0, and the second of entry 201 is -1, stored as 255.
  TPalette p{};
  for (size_t i = 0; i < 256; ++i)
    p[i] = {uint8_t(i * 5 + 1), uint8_t(200 - i), uint8_t(i * 11 + 3)};
  return p;
}

class TilesToolAndEditor : public FormsTest {
 protected:
  // The palette file the case asks for, written into the folder; "" for the default.
  std::string WritePalette(const Case& c) {
    // Only writes the file and returns its path; loading it is left to the test. It has to run
    // before the view opens, because the .vrp must already lie beside the image by then.
    switch (c.palette) {
      case PaletteFrom::Default: return "";
      case PaletteFrom::VrpBeside:
        // tellinglys.sfc gets tellinglys.vrp. The 64 entries are just enough for the highest row
        // used with such a file: row 3 of 16 colours is entries 48 to 63.
        return dir.Write(std::string(WithExtension(c.name, ".vrp")),
                         WriteVrpFile(OddColours(), pfBGR15, 64));
      case PaletteFrom::NesticleState: {
        Bytes state(NesticlePaletteOffset + NesticlePaletteCount + 100, 0);
        // The remainder keeps each byte a NES colour number from 0 to 63: entry 9 would be 66 and
        // becomes 2.
        for (int i = 0; i < NesticlePaletteCount; ++i)
          state[size_t(NesticlePaletteOffset + i)] = uint8_t((i * 7 + 3) % 64);
        return dir.Write("game.st1", state);
      }
      case PaletteFrom::ZsnesState: {
        Bytes state(ZsnesPaletteOffset + 2 * ZsnesPaletteCount, 0);
        for (int i = 0; i < ZsnesPaletteCount; ++i) {
          // Each entry is two bytes, low byte first, and the low one wraps: entry 20 gets 260 -
          // 256 = 4, then 61 as its high byte.
          state[size_t(ZsnesPaletteOffset + 2 * i)] = uint8_t(i * 13);
          state[size_t(ZsnesPaletteOffset + 2 * i + 1)] = uint8_t(i * 3 + 1);
        }
        return dir.Write("game.zst", state);
      }
    }
    return "";
  }
};

TEST_F(TilesToolAndEditor, TheToolExportsTheBlockTheEditorExports) {
  const Case cases[] = {
      {"gb/m3_bgp_change.gb", "m3.gb", tfGameBoy, 0x4000, 16, "e.bmp", PaletteFrom::Default, 0},
      {"nes/dpcmletterbox.nes", "letterbox.nes", tfNES, 16 + 16384, 16, "e.png",
       PaletteFrom::Default, 2},
      {"snes/tellinglys.sfc", "tellinglys.sfc", tfSNES, 0x8000, 8, "e.bmp", PaletteFrom::VrpBeside,
       3},
      {"genesis/sgdk-basics-image/rom.bin", "image.bin", tfGenesis, 0x6000, 16, "e.png",
       PaletteFrom::Default, 1},
      {"gba/arm.gba", "arm.gba", tfGBA, 0x100, 16, "e.bmp", PaletteFrom::ZsnesState, 5},
      {"sms/01-HelloWorld-02-DevkitExample/output.sms", "hello.sms", tfSMS, 0x800, 16, "e.png",
       PaletteFrom::NesticleState, 1},
      {"vb/output.vb", "output.vb", tfVirtualBoy, 0x40000, 16, "e.bmp", PaletteFrom::Default, 0},
      {"ngp/POCKETRACE.ngp", "race.ngp", tfNGPC, 0x8000, 12, "e.png", PaletteFrom::VrpBeside, 7},
      {"snes/inidisp_hammer_0f.sfc", "hammer.bin", tfSNES3bpp, 0x1000, 16, "e.bmp",
       PaletteFrom::Default, 0},
      {"genesis/sgdk-basics-hello-world/rom.bin", "hello.bin", tf1bpp, 0x2000, 16, "e.png",
       PaletteFrom::Default, 9},
  };
  // Collects the formats that were really run, so that the check after the loop fails if a tile
  // format is added without a case here.
  std::set<int> formats;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << " as " << ShortFormatName(c.format));
    const fs::path source = test::FixturePath(c.fixture);
    if (source.empty()) GTEST_SKIP() << "the folder of real images is absent";
    formats.insert(c.format);
    const std::string palette = WritePalette(c);
    const Bytes original = test::ReadFileBytes(source);
    // Opening also leaves the image at PathOf(c.name), the file the tool reads and later imports
    // into.
    TChildForm* view = Open(c.name, original);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Workspace->ActiveView(), view);

    // The editor: format, palette, row, place, selection, then Edit > Export.
    if (view->TileFormat != c.format) view->FormatItems[c.format]->trigger();
    ASSERT_EQ(view->TileFormat, c.format);
    if (c.palette == PaletteFrom::NesticleState || c.palette == PaletteFrom::ZsnesState) {
      // The answer has to be queued before the menu item is triggered, because the file dialog
      // asks for it while the trigger is still running.
      test::Scripted().FileAnswers.push_back(QString::fromStdString(palette));
      view->Load1->trigger();
    }
    for (int k = 0; k < c.rowClicks; ++k)
      QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    // Makes sure that each click counted. Had the palette stopped at an earlier row, the two
    // pictures would differ for a reason that has nothing to do with the export.
    ASSERT_EQ(PalForm->Target()->PaletteRow, c.rowClicks);
    view->MoveTo(c.offset);
    // The view must stand exactly at the offset the tool gets, neither rounded nor held back near
    // the end of the image.
    ASSERT_EQ(view->Offset, c.offset);
    // The tool is run without --columns, so its default of 16 has to match the width of the view.
    ASSERT_EQ(view->Cols, 16);
    // The drag ends in the block's last row, which must be on screen for the mouse to reach it.
    ASSERT_GE(view->Rows, c.rows);
    SelectFromTheCorner(view, 15, c.rows - 1);
    ASSERT_TRUE(view->SelShown);
    // SelRight and SelBottom lie one past the last selected cell, so the differences are the width
    // and height in tiles.
    ASSERT_EQ(QRect(view->SelLeft, view->SelTop, view->SelRight - view->SelLeft,
                    view->SelBottom - view->SelTop),
              QRect(0, 0, 16, c.rows));
    const QString fromEditor = PathOf(c.picture);
    test::Scripted().FileAnswers.push_back(fromEditor);
    view->ExportBitmap1->trigger();
    ASSERT_TRUE(test::Scripted().Messages.empty())
        << test::Scripted().Messages[0].Text.toStdString();

    // The tool, on the same file.
    std::vector<std::string> args = {"export",   PathOf(c.name).toStdString(),
                                     "--format", ShortFormatName(c.format),
                                     "--offset", Hex(c.offset),
                                     "--tiles",  std::to_string(16 * c.rows)};
    // Palette and row are passed only where the case sets them; the other cases check that the
    // tool's defaults are those of the editor.
    if (!palette.empty()) args.insert(args.end(), {"--palette", palette});
    if (c.rowClicks) args.insert(args.end(), {"--row", std::to_string(c.rowClicks)});
    // Replaces the first letter, so e.png becomes t.png: a name of its own, with the extension
    // that chooses the file type kept.
    const std::string fromTool = (dir.Path() / ("t" + std::string(c.picture).substr(1))).string();
    args.insert(args.end(), {"-o", fromTool});
    const TilesRun run = RunTilesCommandLine(args);
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");

    const Bytes editorFile = test::ReadFileBytes(fromEditor.toStdString());
    const Bytes toolFile = test::ReadFileBytes(fromTool);
    const QImage editorPicture(fromEditor);
    const QImage toolPicture(QString::fromStdString(fromTool));
    // Qt reads a 1-bit PNG as a 1-bit image, every other file as 8-bit indexes.
    ASSERT_EQ(editorPicture.format(), editorPicture.colorCount() == 2 ? QImage::Format_Mono
                                                                      : QImage::Format_Indexed8);
    ASSERT_EQ(editorPicture.size(), QSize(128, 8 * c.rows));
    // The block is no blank: the comparison has indexes to compare.
    std::set<int> used;
    // Gathers the colour indexes in use. At least two must occur, or two blank pictures would pass
    // as equal, and the highest must fit the format: 15 at 4 bits per pixel, 3 at 2.
    for (int y = 0; y < editorPicture.height(); ++y)
      for (int x = 0; x < editorPicture.width(); ++x) used.insert(editorPicture.pixelIndex(x, y));
    EXPECT_GE(used.size(), 2u);
    EXPECT_LE(*used.rbegin(), (1 << FormatInfo(c.format).BitsPerPixel) - 1);
    if (PictureFormatOf(c.picture) == PictureFormat::Bmp) {
      // One byte per pixel even for formats of fewer bits, and 128 pixels a row need no padding to
      // a multiple of four. 16 rows of tiles thus take 16384 bytes after the headers.
      ASSERT_EQ(editorFile.size(), size_t(BmpPixelOffset) + 128u * 8u * size_t(c.rows));
      EXPECT_TRUE(toolFile == editorFile) << "the bitmaps differ";
    } else {
      EXPECT_TRUE(toolFile == editorFile) << "the PNGs differ";
      // At the format's own depth, with its 2^bpp colours: the view's row.
      const int bpp = FormatInfo(c.format).BitsPerPixel;
      // A second reading of the file beside Qt's, which also gives the stored bit depth and the
      // palette as written.
      const test::DecodedPng png = test::DecodePng(editorFile);
      ASSERT_EQ(png.Error, "");
      // PNG has no depth of 3 for indexed pictures, so such tiles are stored at 4 bits while the
      // palette keeps its 8 colours.
      EXPECT_EQ(png.Depth, bpp == 3 ? 4 : bpp);
      ASSERT_EQ(png.Plte.size(), size_t(1) << bpp);
      EXPECT_EQ(editorPicture.colorCount(), 1 << bpp);
      for (int i = 0; i < 1 << bpp; ++i) {
        // Packs the view's colour as 0xRRGGBB. The comparison passes both sides through qRgb, so
        // that the alpha bits are equal and only the three channels count.
        const QRgb shown = view->TileBitmap.Info.bmiColors[size_t(i)].rgbRed << 16 |
                           view->TileBitmap.Info.bmiColors[size_t(i)].rgbGreen << 8 |
                           view->TileBitmap.Info.bmiColors[size_t(i)].rgbBlue;
        EXPECT_EQ(qRgb(png.Plte[size_t(i)][0], png.Plte[size_t(i)][1], png.Plte[size_t(i)][2]),
                  qRgb(qRed(shown), qGreen(shown), qBlue(shown)))
            << i;
      }
      // Differences are counted and checked once, so a wrong picture gives a single failure with a
      // number, not one for each of up to 16384 pixels.
      int differ = 0;
      for (int y = 0; y < editorPicture.height(); ++y)
        for (int x = 0; x < editorPicture.width(); ++x)
          differ += png.Indexes[size_t(y) * 128 + size_t(x)] != editorPicture.pixelIndex(x, y);
      EXPECT_EQ(differ, 0);
    }

    // And the editor's picture, imported by the tool where it came from,
    // gives back the image (and the save's header fix).
    const TilesRun back = RunTilesCommandLine(std::vector<std::string>{
        "import", PathOf(c.name).toStdString(), "--format", ShortFormatName(c.format), "--offset",
        std::to_string(c.offset), "-i", fromEditor.toStdString()});
    ASSERT_EQ(back.ExitCode, 0) << back.Error;
    // The import is given no palette, as the colour indexes alone have to restore the tile bytes.
    // Saving may still correct the image's header, so the same fix is applied to the original
    // before comparing.
    Bytes expected = original;
    ApplyHeaderFix(UpperAscii(ExtensionOf(c.name)), expected);
    EXPECT_TRUE(test::ReadFileBytes(PathOf(c.name).toStdString()) == expected);

    // The view is closed and its events are processed before the next case opens an image, which
    // must then become the active view.
    view->RequestClose();
    ProcessEvents();
  }
  EXPECT_EQ(formats.size(), size_t(TileFormatCount));
  EXPECT_TRUE(test::Scripted().Messages.empty());
}

}  // namespace
}  // namespace vorbelle
