// Exporting the selected block as a picture file through the Edit menu, and
// reading picture files into the tile clipboard.

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <zlib.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <bit>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "codec/decode.h"
#include "codec/encode.h"
#include "image/file_test_support.h"
#include "image/system_error.h"
#include "picture/bmp_write.h"
#include "picture/picture_write.h"
#include "platform/stretch_dib.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/paste_block_widget.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::FormsTest;
using Bytes = std::vector<uint8_t>;

// Drives a tile view through its Edit menu actions and picture functions, then compares the files,
// clipboard and image bytes with values worked out independently. An export takes palette indexes
// from the shown page to a BMP or PNG; an import takes a picture into the shared tile clipboard,
// from which a helper encodes it into a copy of the image. Dialogs and message boxes are answered
// by the scripted platform, so an answer has to be queued before the action that asks for it. The
// clipboard lives in the workspace and not in the view, so tests set or snapshot it before
// checking what an import did to it. Failure cases check the exact message and that neither the
// clipboard nor the disk has changed.
const QString kFilter = QStringLiteral("Windows Bitmap (*.BMP)|*.BMP|PNG (*.PNG)|*.PNG");
const QString kNotAPicture = QStringLiteral("Η εικόνα δεν ανοίγει. ");

// Yes keeps the picture's index numbers, No matches each pixel to the nearest palette colour.
// Tests compare the whole text, path included.
QString ColoursQuestion(const QString& path) {
  return QStringLiteral("Τα χρώματα της εικόνας '%1' διαφέρουν από τα χρώματα της παλέτας. Ναι: "
                        "τοποθέτηση με τους αριθμούς χρωμάτων της εικόνας (θα φαίνεται με τα χρώματα της "
                        "παλέτας). Όχι: κάθε pixel παίρνει το πλησιέστερο χρώμα της παλέτας.")
      .arg(path);
}

// The next picture whose colours the row does not show is placed by its indexes.
void PlaceByIndex() { test::Scripted().MessageAnswers.push_back(IDYES); }

// Reads little-endian byte by byte, so the offset needs no alignment. The caller must have checked
// that at + 3 lies inside the buffer, which is why tests assert the file size first.
uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

QString ExportError(const QString& path, const QString& reason) {
  return QStringLiteral("Πρόβλημα: τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '%1'\n(%2)").arg(path, reason);
}

// What a picture file's import must leave alone when it fails.
struct ClipboardState {
  // The address is kept beside the pixels so that a failed import which reallocates the buffer is
  // noticed even when the contents come out the same.
  const uint8_t* bits;
  int32_t cols, rows;
  Bytes pixels;
  std::array<RgbQuad, 256> colours;
  bool full;

  // Copies the pixels and colours, because the clipboard is a single shared object that the import
  // under test would overwrite in place. A clipboard without a buffer gives an empty pixel vector.
  static ClipboardState Of() {
    const TTileBitmap& c = Workspace->ClipTiles;
    return {c.Bits, c.ColCount, c.RowCount, c.Bits ? Bytes(c.Bits, c.Bits + c.ImageSize) : Bytes{},
            c.Info.bmiColors, Workspace->ClipFull};
  }
  // Takes a second snapshot and compares field by field. The colour table is compared as raw
  // bytes, so the fourth byte of an entry counts too.
  void ExpectUnchanged() const {
    const ClipboardState now = Of();
    EXPECT_EQ(now.bits, bits);
    EXPECT_EQ(now.cols, cols);
    EXPECT_EQ(now.rows, rows);
    EXPECT_EQ(now.pixels, pixels);
    EXPECT_EQ(std::memcmp(now.colours.data(), colours.data(), sizeof colours), 0);
    EXPECT_EQ(now.full, full);
  }
};

// A small PNG whose header claims width x height pixels (its IHDR's
// checksum made to match).
Bytes PngClaiming(uint32_t width, uint32_t height) {
  // Starts from a real 8 x 8 picture, so everything but the claimed size is well formed.
  IndexedPicture p;
  p.Width = p.Height = 8;
  p.Pixels.assign(64, 0);
  Bytes png = EncodePicture(p, PictureFormat::Png).bytes;
  for (int i = 0; i < 4; ++i) {
    // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the
    // chunk's 4-byte length and 4-byte type. A width of 40000 (0x9C40) becomes 00 00 9C 40.
    png[size_t(16 + i)] = uint8_t(width >> (24 - 8 * i));
    png[size_t(20 + i)] = uint8_t(height >> (24 - 8 * i));
  }
  // A PNG chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes from
  // byte 12. It is stored right behind them, at byte 29. With a stale checksum the file could be
  // refused as damaged before its size is looked at.
  const uLong crc = crc32(crc32(0, nullptr, 0), &png[12], 17);
  for (int i = 0; i < 4; ++i) png[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
  return png;
}

// Adds to the window fixture the steps the picture tests share: opening a view in a format,
// selecting cells, exporting, and working out what placing the clipboard would write.
class BitmapForm : public FormsTest {
 protected:
  // A view of random bytes in format f.
  TChildForm* OpenIn(TTileFormat f, const std::string& name = "tiles.bin") {
    // The format is chosen through the view's own menu item, so the view's derived sizes follow as
    // they do for a user. A failed open returns nullptr, which callers must assert on before they
    // use the view.
    TChildForm* view = Open(name, test::RandomBytes(0x10000, 77));
    if (!view) return nullptr;
    view->FormatItems[f]->trigger();
    return view;
  }
  // Sets the selection in tile cells, with right and bottom exclusive: (3, 2, 5, 3) is 2 x 1
  // tiles. The fields are written directly, so a selection that reaches past the page can be made
  // as well.
  static void Select(TChildForm* view, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    view->SelLeft = left;
    view->SelTop = top;
    view->SelRight = right;
    view->SelBottom = bottom;
    view->SelShown = true;
    view->FormPaint();
  }
  // Exports through the Edit menu's item, the dialog answering with name.
  void Export(TChildForm* view, const QString& name) {
    // The dialog takes its answer while trigger() runs, so the answer is queued first.
    test::Scripted().FileAnswers.push_back(name);
    view->ExportBitmap1->trigger();
  }
  static const std::vector<ScriptedPlatform::ShownMessage>& Messages() {
    return test::Scripted().Messages;
  }
  // The image bytes after the clipboard is encoded at the selection's place,
  // as placing the block there writes it.
  static Bytes EncodedAtSelection(const TChildForm* view) {
    // Works on a copy, so the view's image stays as the reference to compare with. The clipboard's
    // encode settings are overwritten, but its pixels and decode settings are not.
    Bytes image = test::RomBytes(view);
    TTileBitmap& clip = Workspace->ClipTiles;
    clip.SrcCol = clip.SrcRow = 0;
    // After each row of the block the encoder has to pass over the rest of the view's row. A block
    // 5 tiles wide in a view of 16 columns skips 11.
    clip.EncodeSkipTiles = view->Cols - clip.ColCount;
    clip.EncodeBytesPerTile = view->BytesPerTile;
    clip.EncodeFormat = view->TileFormat;
    clip.EncodeCols = clip.ColCount;
    clip.EncodeRows = clip.RowCount;
    // Start of the selection's first tile in the image. With Offset 4096, 256 bytes a row and 16 a
    // tile, cell (2, 3) gives 4096 + 768 + 32 = 4896. The sum is done in 64 bits so that it cannot
    // overflow before the bounds check below.
    const int64_t d = int64_t(view->Offset) + int64_t(view->SelTop) * view->BytesPerRow +
                      int64_t(view->SelLeft) * view->BytesPerTile;
    EXPECT_LE(d + EncodeSpan(clip), int64_t(image.size()));
    EncodeTiles(clip, image.data() + d);
    return image;
  }
  // The page holds one byte per pixel with the top row first, unlike the exported BMP, whose rows
  // run bottom up.
  uint8_t PagePixel(const TChildForm* view, int x, int y) {
    return view->TileBitmap.Bits[size_t(y) * size_t(view->TileBitmap.PixelWidth()) + size_t(x)];
  }
};

// Checks the file byte by byte instead of reading it back through the program's own reader, so
// that an error shared by writer and reader cannot hide.
TEST_F(BitmapForm, ExportWritesTheSelectedBlockAsAnEightBitBitmap) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  // A row has four colours in this format, so row 2 begins at palette entry 8, where the colour
  // check below starts.
  view->PaletteRow = 2;  // as the palette window hands it in
  view->FormActivate();
  // Colours the colour table holds beyond the row: 4..15 travel, 16.. do not.
  view->TileBitmap.Info.bmiColors[9] = {1, 2, 3, 0};
  view->TileBitmap.Info.bmiColors[40] = {4, 5, 6, 0};
  Select(view, 3, 2, 5, 3);  // 2 x 1 tiles
  // The image, page and drawn window are copied before the export, to show at the end that
  // exporting only reads the view.
  const Bytes image = test::RomBytes(view);
  const Bytes page(view->TileBitmap.Bits, view->TileBitmap.Bits + view->TileBitmap.ImageSize);
  const QImage shown = view->BackBuffer.copy();

  const QString path = PathOf("block.bmp");
  Export(view, path);
  ASSERT_TRUE(Messages().empty());
  ASSERT_EQ(test::Scripted().FileDialogs.size(), 1u);
  const auto& dialog = test::Scripted().FileDialogs[0];
  EXPECT_EQ(dialog.Kind, FileDialogKind::Save);
  EXPECT_EQ(dialog.Title, QStringLiteral("Αποθήκευση γραφικών"));
  EXPECT_EQ(dialog.DefaultExt, QStringLiteral("BMP"));
  EXPECT_EQ(dialog.Filter, kFilter);
  EXPECT_EQ(dialog.Options, unsigned(ofOverwritePrompt | ofHideReadOnly));
  EXPECT_TRUE(dialog.ProposedName.isEmpty());

  const Bytes file = test::ReadFileBytes(path.toStdString());
  // A 14-byte file header, a 40-byte info header, 256 colours of 4 bytes and 16 x 8 pixels of one
  // byte: 14 + 40 + 1024 + 128 = 1206.
  ASSERT_EQ(file.size(), 1206u);
  // The letters "BM" read as a little-endian number.
  EXPECT_EQ(U16(file, 0), 0x4D42);
  EXPECT_EQ(U32(file, 2), 1206u);
  EXPECT_EQ(U16(file, 6), 0);
  EXPECT_EQ(U16(file, 8), 0);
  // The pixels begin straight after the full colour table: 14 + 40 + 1024 = 1078. Later tests use
  // this offset to reach the pixels.
  EXPECT_EQ(U32(file, 10), 1078u);
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(U32(file, 18), 16u);
  // A positive height means that the rows are stored bottom up, which the pixel loop below relies
  // on.
  EXPECT_EQ(U32(file, 22), 8u);
  EXPECT_EQ(U16(file, 26), 1);
  EXPECT_EQ(U16(file, 28), 8);
  // The six remaining header fields are zero: compression, image size, the two resolutions, and
  // the counts of used and important colours. Zero compression means plain pixels.
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32(file, at), 0u) << at;
  // Entries 0..3 are the palette row, 4..15 what the colour table holds, the rest 0.
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Each colour entry is blue, green, red and a zero byte.
    const uint8_t* entry = file.data() + 54 + 4 * i;
    if (i < 4) {
      const Bgr& c = view->Palette[8 + i];
      EXPECT_EQ(Bgr(entry[0], entry[1], entry[2]), c);
    } else if (i < 16) {
      const RgbQuad& q = view->TileBitmap.Info.bmiColors[i];
      EXPECT_EQ(Bgr(entry[0], entry[1], entry[2]), Bgr(q.rgbBlue, q.rgbGreen, q.rgbRed));
    } else {
      EXPECT_EQ(U32(file, 54 + 4 * i), 0u);
    }
    EXPECT_EQ(entry[3], 0);
  }
  // The rows bottom up: stored row n is page row 16 + 7 - n, from pixel column 24.
  std::array<bool, 4> seen{};
  // The selection starts at cell (3, 2), so its pixels start at column 24 and row 16 of the page.
  // Stored row 0 is page row 23 and stored row 7 is page row 16.
  for (int n = 0; n < 8; ++n)
    for (int x = 0; x < 16; ++x) {
      const uint8_t index = file[1078 + size_t(n) * 16 + size_t(x)];
      ASSERT_EQ(index, PagePixel(view, 24 + x, 16 + 7 - n)) << n << ", " << x;
      ASSERT_LT(index, 4);
      seen[index] = true;
    }
  // All four colours have to occur in the block, or the comparison above would prove little about
  // the indexes.
  EXPECT_EQ(seen, (std::array<bool, 4>{true, true, true, true}));

  // Nothing in the view changed.
  EXPECT_EQ(view->Rom, image);
  EXPECT_FALSE(view->Modified);
  EXPECT_EQ(Bytes(view->TileBitmap.Bits, view->TileBitmap.Bits + view->TileBitmap.ImageSize), page);
  EXPECT_EQ(view->BackBuffer, shown);
  EXPECT_TRUE(view->SelShown);
  EXPECT_EQ(QRect(view->SelLeft, view->SelTop, view->SelRight - view->SelLeft,
                  view->SelBottom - view->SelTop),
            QRect(3, 2, 2, 1));
  // An export goes straight from the page to the file: the clipboard is neither filled nor given a
  // buffer.
  EXPECT_FALSE(Workspace->ClipFull);
  EXPECT_EQ(Workspace->ClipTiles.Bits, nullptr);
}

// Opens the menu without, with and again without a selection. The last pass shows that the item is
// disabled again and does not merely stay enabled once it has been.
TEST_F(BitmapForm, TheEditMenuOffersExportOnlyWithASelection) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  for (const bool selected : {false, true, false}) {
    SCOPED_TRACE(selected);
    if (selected) Select(view, 0, 0, 1, 1);
    else view->SelShown = false;
    view->Edit1->popup(QPoint(0, 0));
    EXPECT_EQ(view->ExportBitmap1->isEnabled(), selected);
    EXPECT_TRUE(view->ImportBitmap1->isEnabled());
    view->Edit1->hide();
  }
  EXPECT_EQ(view->ExportBitmap1->text(), QStringLiteral("&Εξαγωγή γραφικών "));
  EXPECT_EQ(view->ImportBitmap1->text(), QStringLiteral("&Εισαγωγή γραφικών"));
  // An item reached while stale does nothing without a selection: no dialog.
  view->ExportBitmap1->setEnabled(true);
  // Qt ignores trigger() on a disabled action, so the item is enabled by hand to reach the
  // handler's own check for a selection.
  view->ExportBitmap1->trigger();
  EXPECT_TRUE(test::Scripted().FileDialogs.empty());
}

// Export and import each remember their own last name. A cancelled dialog proposes the remembered
// name and changes nothing.
TEST_F(BitmapForm, EachDialogProposesTheNameLastChosenInIt) {
  TChildForm* view = OpenIn(tfGameBoy);
  ASSERT_NE(view, nullptr);
  Select(view, 0, 0, 2, 2);
  Export(view, PathOf("first"));  // the default extension is added
  EXPECT_TRUE(fs::exists(dir.Path() / "first.BMP"));
  // An empty optional answers the dialog as Cancel does.
  test::Scripted().FileAnswers.push_back(std::nullopt);
  view->ExportBitmap1->trigger();  // cancelled: nothing written
  ASSERT_EQ(test::Scripted().FileDialogs.size(), 2u);
  EXPECT_EQ(test::Scripted().FileDialogs[1].ProposedName, PathOf("first.BMP"));

  // Reads back the file just exported. Its colours are the row's own, so no question is asked and
  // no message answer is queued.
  test::Scripted().FileAnswers.push_back(PathOf("first.BMP"));
  EXPECT_TRUE(view->ChoosePictureForClipboard());
  test::Scripted().FileAnswers.push_back(std::nullopt);
  EXPECT_FALSE(view->ChoosePictureForClipboard());
  const auto& dialogs = test::Scripted().FileDialogs;
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[2].Kind, FileDialogKind::Open);
  EXPECT_EQ(dialogs[2].Title, QStringLiteral("Άνοιγμα αρχείου γραφικών"));
  EXPECT_EQ(dialogs[2].DefaultExt, QStringLiteral("BMP"));
  EXPECT_EQ(dialogs[2].Filter, kFilter);
  EXPECT_EQ(dialogs[2].Options, unsigned(ofOverwritePrompt | ofHideReadOnly));
  EXPECT_TRUE(dialogs[2].ProposedName.isEmpty());  // the export's name is not the import's
  EXPECT_EQ(dialogs[3].ProposedName, PathOf("first.BMP"));
  // Still the size of the one export, 2 x 2 tiles or 16 x 16 pixels, so neither the cancelled
  // export nor the import has rewritten the file.
  EXPECT_EQ(fs::directory_entry(dir.Path() / "first.BMP").file_size(), 1078u + 16 * 16);
  EXPECT_EQ(Workspace->ClipTiles.ColCount, 2);
  EXPECT_TRUE(Messages().empty());
}

// Exports one selection twice and uses the BMP, whose layout another test pins down, as the
// reference for the PNG.
TEST_F(BitmapForm, APngExportHasTheBitmapsIndexesAndColours) {
  TChildForm* view = OpenIn(tfSNES);
  ASSERT_NE(view, nullptr);
  // 4 x 3 tiles, which makes 32 x 24 pixels.
  Select(view, 1, 1, 5, 4);
  Export(view, PathOf("block.bmp"));
  Export(view, PathOf("block.PNG"));
  ASSERT_TRUE(Messages().empty());
  const Bytes bmp = test::ReadFileBytes(dir.Path() / "block.bmp");
  ASSERT_EQ(bmp.size(), 1078u + 32 * 24);
  QImage png;
  ASSERT_TRUE(png.load(PathOf("block.PNG"), "PNG"));  // the contents are a PNG, not a BMP
  ASSERT_EQ(png.format(), QImage::Format_Indexed8);
  ASSERT_EQ(png.size(), QSize(32, 24));
  // 4 bits a pixel, as the format has, and its 16 colours.
  ASSERT_EQ(png.colorCount(), 16);
  for (int i = 0; i < 16; ++i) {
    // The BMP entry is blue, green, red, while qRgb takes red first, hence the reversed indexes.
    const uint8_t* entry = bmp.data() + 54 + 4 * i;
    EXPECT_EQ(png.color(i), qRgb(entry[2], entry[1], entry[0])) << i;
  }
  // QImage counts rows from the top and the BMP from the bottom, so picture row 0 is stored row
  // 23, at byte 1078 + 23 * 32 = 1814.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(png.pixelIndex(x, y), bmp[1078 + size_t(23 - y) * 32 + size_t(x)]) << x << ", " << y;
}

// The strongest check of the round trip: whatever the format, encoding the imported block where it
// came from must give the image back byte for byte.
TEST_F(BitmapForm, ExportThenImportAtTheSamePlaceRewritesTheSameBytes) {
  struct Case {
    TTileFormat format;
    const char* name;
  };
  // Through our own files in every format; through a 24-bit copy, which keeps
  // no indexes and is matched to the row's colours, where the row's colours differ.
  std::vector<Case> cases;
  for (int f = 0; f < TileFormatCount; ++f) {
    cases.push_back({TTileFormat(f), "x.bmp"});
    cases.push_back({TTileFormat(f), "x.png"});
  }
  // The 24-bit path can only restore the bytes if no two colours of the row are equal, so it is
  // run for chosen formats and not for all.
  cases.push_back({tfNES, "24"});
  cases.push_back({tfGameBoy, "24"});
  cases.push_back({tf1bpp, "24"});
  TChildForm* view = Open("round.bin", test::RandomBytes(0x20000, 5));
  ASSERT_NE(view, nullptr);
  // A view that does not start at byte 0 makes a forgotten offset show up as a difference.
  view->MoveTo(0x1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << FormatInfo(c.format).Name << " " << c.name);
    view->FormatItems[c.format]->trigger();
    Select(view, 2, 3, 7, 5);
    QString path = PathOf(c.name);
    if (std::string(c.name) == "24") {
      Export(view, PathOf("x.bmp"));
      QImage trueColour(PathOf("x.bmp"));
      // Qt writes an RGB32 image as a 24-bit BMP, which drops the colour table and leaves the
      // importer only colours to go by. Byte 28, checked below, is the low byte of the bits per
      // pixel.
      ASSERT_TRUE(trueColour.convertToFormat(QImage::Format_RGB32).save(path + ".bmp", "BMP"));
      path += ".bmp";
      ASSERT_EQ(test::ReadFileBytes(path.toStdString())[28], 24);
    } else {
      Export(view, path);
    }
    // The streamed text is evaluated only when the assertion fails, so the first message is read
    // only if there is one.
    ASSERT_TRUE(Messages().empty()) << Messages()[0].Text.toStdString();
    ASSERT_TRUE(view->ReadPictureIntoClipboard(path));
    EXPECT_EQ(Workspace->ClipTiles.ColCount, 5);
    EXPECT_EQ(Workspace->ClipTiles.RowCount, 2);
    EXPECT_EQ(EncodedAtSelection(view), view->Rom);
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(view->Modified);
}

// An import replaces the clipboard's size, pixels and colours. The format and decode settings left
// by an earlier copy, and the flag that says a block was copied, must survive it.
TEST_F(BitmapForm, ImportSetsOnlyTheBlockPixelsAndColoursAndNeverClipFull) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  // A 100 x 50 8-bit bitmap: 12 x 6 whole tiles.
  IndexedPicture picture;
  picture.Width = 100;
  picture.Height = 50;
  // Spreads the indexes over the whole byte range in a pattern that does not repeat from row to
  // row. Pixel 200 is 2600 / 7 = 371, stored as 371 - 256 = 115.
  for (int i = 0; i < 5000; ++i) picture.Pixels.push_back(uint8_t(i * 13 / 7));
  for (size_t i = 0; i < 256; ++i) picture.Colours[i] = {uint8_t(i), uint8_t(i ^ 0x55), 9, 0};
  const std::string path = dir.Write("big.bmp", WriteBmp8(picture));

  for (const bool full : {false, true}) {
    SCOPED_TRACE(full);
    // Each pass asks the colour question once and uses up one answer, so one is queued per pass.
    PlaceByIndex();
    // What the last Copy would have left, from a 4 bpp view.
    TTileBitmap& clip = Workspace->ClipTiles;
    // The values set here differ from what the picture or this view would give, so an import that
    // overwrites them is caught by the checks below.
    SetDecodeFormat(clip, tfSNES);
    clip.SkipTiles = 11;
    clip.DecodeCols = 5;
    clip.DecodeRows = 3;
    Workspace->ClipFull = full;
    ASSERT_TRUE(view->ReadPictureIntoClipboard(QString::fromStdString(path)));
    EXPECT_EQ(Workspace->ClipFull, full);
    EXPECT_EQ(clip.TileWidth, 8);
    EXPECT_EQ(clip.TileHeight, 8);
    EXPECT_EQ(clip.ColCount, 12);
    EXPECT_EQ(clip.RowCount, 6);
    // The block is 12 * 8 = 96 pixels wide, which is also its row stride. The picture's last 4
    // columns and 2 rows fill no whole tile and are dropped.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 96; ++x) ASSERT_EQ(clip.Bits[y * 96 + x], picture.At(x, y)) << x << ", " << y;
    // Placed by its indexes, the block shows the colours they will have: the row's.
    for (size_t i = 0; i < 256; ++i)
      ASSERT_EQ(clip.Info.bmiColors[i].rgbGreen, view->TileBitmap.Info.bmiColors[i & 3].rgbGreen) << i;
    // The view is in a 2 bpp format, yet the clipboard keeps the 4 bpp one set above, with its 32
    // bytes per tile.
    EXPECT_EQ(clip.Format, tfSNES);
    EXPECT_EQ(clip.BitsPerPixel, 4);
    EXPECT_EQ(clip.BytesPerTile, 32);
    EXPECT_EQ(clip.SkipTiles, 11);
    EXPECT_EQ(clip.DecodeCols, 5);
    EXPECT_EQ(clip.DecodeRows, 3);
  }
  // One question for each pass, and no other message.
  ASSERT_EQ(Messages().size(), 2u);
  for (const auto& m : Messages()) {
    EXPECT_EQ(m.Text, ColoursQuestion(QString::fromStdString(path)));
    EXPECT_EQ(m.Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
  }
  EXPECT_FALSE(view->Modified);
}

// 0x1F is 11111 in binary, and a format with two bits per pixel keeps the lowest two, which gives
// colour 3. With both bits set in every pixel, all 16 bytes of the tile become 0xFF.
TEST_F(BitmapForm, AnImportedIndexKeepsTheLowBitsOfTheViewsFormat) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  IndexedPicture picture;
  picture.Width = picture.Height = 8;
  picture.Pixels.assign(64, 0x1F);
  PlaceByIndex();
  ASSERT_TRUE(view->ReadPictureIntoClipboard(
      QString::fromStdString(dir.Write("x1f.bmp", WriteBmp8(picture)))));
  Select(view, 1, 0, 2, 1);  // the place it goes
  const Bytes placed = EncodedAtSelection(view);
  // The start of cell (1, 0), one tile into the page. The bytes before it and after its 16 must
  // equal the image's.
  const int32_t d = view->Offset + view->BytesPerTile;
  EXPECT_EQ(Bytes(placed.begin() + d, placed.begin() + d + 16), Bytes(16, 0xFF));  // colour 3
  EXPECT_TRUE(std::equal(placed.begin(), placed.begin() + d, view->Rom.begin()));
  EXPECT_TRUE(std::equal(placed.begin() + d + 16, placed.end(), view->Rom.begin() + d + 16));
}

// Fills the clipboard with a known block, then runs one failing import after another against it.
// Each must show exactly one message and leave the block as it was.
TEST_F(BitmapForm, AFailedImportSaysWhyAndLeavesTheClipboardAlone) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  // A clipboard that holds a copied block.
  Select(view, 0, 0, 3, 2);
  PlaceByIndex();
  ASSERT_TRUE(view->ReadPictureIntoClipboard(
      QString::fromStdString(dir.Write("ok.bmp", WriteBmp8([] {
        IndexedPicture p;
        p.Width = 24;
        p.Height = 16;
        p.Pixels.assign(24 * 16, 2);
        return p;
      }())))));
  // Set before the snapshot, so an import that clears the flag on failure is noticed.
  Workspace->ClipFull = true;
  const ClipboardState before = ClipboardState::Of();

  // Builds a one-colour BMP of any size. It serves for the oversized picture as well as for those
  // smaller than a tile.
  auto narrow = [](int32_t w, int32_t h) {
    IndexedPicture p;
    p.Width = w;
    p.Height = h;
    p.Pixels.assign(size_t(w * h), 1);
    return WriteBmp8(p);
  };
  // A folder with a picture's name exists but cannot be read as a file, which gives a different
  // system error from a missing file.
  fs::create_directory(dir.Path() / "folder.bmp");
  struct Case {
    std::string name;
    Bytes contents;  // not written when empty and the file is to be missing
    QString text, caption;
  };
  const QString vorbelle = QStringLiteral("Vorbelle");
  const auto cannot = [&](const std::string& name, const char* reason) {
    return QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(%2)")
        .arg(PathOf(name), QString::fromUtf8(reason));
  };
  // The limit of 4194304 pixels is 2048 x 2048, so 2049 x 2048 = 4196352 lies just one column
  // beyond it. Pictures with no whole tile are reported without a caption, the other failures with
  // the program's name.
  const Case cases[] = {
      {"text.bmp", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       cannot("text.bmp", "άγνωστη μορφή εικόνας"), vorbelle},
      {"missing.bmp", {}, cannot("missing.bmp", SystemErrorText(ENOENT).c_str()), vorbelle},
      {"folder.bmp", {}, cannot("folder.bmp", SystemErrorText(EISDIR).c_str()), vorbelle},
      {"empty.bmp", {}, kNotAPicture + QStringLiteral("\n(η εικόνα '%1' δεν έχει pixels)").arg(PathOf("empty.bmp")),
       QString()},
      {"narrow.bmp", narrow(7, 16),
       kNotAPicture + QStringLiteral("\n(η εικόνα '%1' (7 × 16 pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8)")
                          .arg(PathOf("narrow.bmp")),
       QString()},
      {"low.bmp", narrow(40, 7),
       kNotAPicture + QStringLiteral("\n(η εικόνα '%1' (40 × 7 pixels) δεν έχει ούτε ένα ολόκληρο πλακίδιο 8 × 8)")
                          .arg(PathOf("low.bmp")),
       QString()},
      {"huge.bmp", narrow(2049, 2048),
       QStringLiteral("Πρόβλημα: η εικόνα '%1' είναι πολύ μεγάλη (2049 × 2048 pixels). Μπορεί "
                      "να έχει έως 4194304 pixels.")
           .arg(PathOf("huge.bmp")),
       vorbelle},
      // Refused from its header: the picture is never decoded.
      {"bomb.png", PngClaiming(40000, 25000),
       QStringLiteral("Πρόβλημα: η εικόνα '%1' είναι πολύ μεγάλη (40000 × 25000 pixels). Μπορεί "
                      "να έχει έως 4194304 pixels.")
           .arg(PathOf("bomb.png")),
       vorbelle},
  };
  // Written here because the loop below skips empty contents. That skip is what keeps the missing
  // file missing and leaves the folder alone.
  dir.Write("empty.bmp", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.contents.empty()) dir.Write(c.name, c.contents);
    // Cleared for each case, so that the count of one belongs to this import alone.
    test::Scripted().Messages.clear();
    EXPECT_FALSE(view->ReadPictureIntoClipboard(PathOf(c.name)));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, c.text);
    EXPECT_EQ(Messages()[0].Caption, c.caption);
    // QString treats a null and an empty string as equal, so the comparison above cannot tell a
    // caption that was not given from an empty one.
    EXPECT_TRUE(Messages()[0].Caption.isNull() == c.caption.isNull());
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_OK | MB_ICONERROR));
    before.ExpectUnchanged();
  }
  EXPECT_FALSE(view->Modified);
}

// Follows the whole import from the menu item to the changed image. A press outside the floating
// block fixes it at the block's own cell, not at the cell that was pressed.
TEST_F(BitmapForm, TheImportMenuFloatsThePictureAndAPressWritesItAtItsCell) {
  TChildForm* view = OpenIn(tfGameBoy);
  ASSERT_NE(view, nullptr);
  IndexedPicture picture;
  picture.Width = 16;
  picture.Height = 8;
  // Indexes 0 to 6 go beyond the format's four colours, so the colour question comes up and only
  // the low two bits are written: index 5 ends as 1.
  for (int i = 0; i < 128; ++i) picture.Pixels.push_back(uint8_t(i % 7));
  const QString path = QString::fromStdString(dir.Write("two.bmp", WriteBmp8(picture)));
  Workspace->ClipFull = false;  // an import needs no copied block before it

  PlaceByIndex();
  // Two answers wait for one trigger: the file name for the dialog and the Yes queued above for
  // the colour question.
  test::Scripted().FileAnswers.push_back(path);
  view->ImportBitmap1->trigger();
  ASSERT_TRUE(view->Placing);
  ASSERT_NE(view->PastePanel, nullptr);
  EXPECT_TRUE(view->PastePanel->isVisible());
  EXPECT_EQ(view->PastePanel->size(), QSize(16 * view->Zoom, 8 * view->Zoom));
  EXPECT_FALSE(Workspace->ClipFull);
  EXPECT_FALSE(view->Modified);

  // The block waits at cell (0, 0); a press elsewhere on the view writes it there.
  Select(view, 0, 0, 2, 1);
  // Worked out before the press, while the view's image is still unchanged. The selection is put
  // at the block's cell because the helper encodes there.
  const Bytes expected = EncodedAtSelection(view);
  // One pixel inside cell (5, 5), well clear of the 2 x 1 block that floats at the top left.
  const QPoint elsewhere(5 * view->CellWidth + 1, 5 * view->CellHeight + 1);
  // The click is sent to the main window's native handle and not to the view, so Qt finds the
  // receiving widget itself, as it does for a real press. The point is therefore mapped from the
  // view to the screen and then into that window.
  QWindow* window = MainForm->windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(view->mapToGlobal(elsewhere)));
  EXPECT_FALSE(view->Placing);
  EXPECT_TRUE(view->Modified);
  EXPECT_EQ(view->Rom, expected);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Text, ColoursQuestion(path));
}

// The selection may reach past the page, and the export cuts it to the cells that are there.
TEST_F(BitmapForm, OnlyThePartOfTheSelectionOnThePageIsExported) {
  TChildForm* view = OpenIn(tfGameBoy);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Cols, 16);
  // A selection made before the page lost columns keeps its cells.
  Select(view, 14, 15, 20, 19);
  // Of columns 14 to 19 and rows 15 to 18, only columns 14 and 15 of row 15 are on the page: 2 x 1
  // tiles, or 16 x 8 pixels.
  Export(view, PathOf("edge.bmp"));
  const Bytes file = test::ReadFileBytes(dir.Path() / "edge.bmp");
  ASSERT_EQ(file.size(), 1078u + 16 * 8);
  EXPECT_EQ(U32(file, 18), 16u);
  EXPECT_EQ(U32(file, 22), 8u);
  // The first stored byte is the block's bottom left pixel, here page column 112 in the page's
  // last row, 127.
  EXPECT_EQ(file[1078], PagePixel(view, 14 * 8, 16 * 8 - 1));
  // Wholly off the page: nothing to export, no dialog.
  Select(view, 16, 2, 18, 3);
  // The selection now starts at column 16, one past the last, so nothing of it is left. The dialog
  // count stays at the one from the export above.
  view->ExportBitmap1->trigger();
  EXPECT_EQ(test::Scripted().FileDialogs.size(), 1u);
}

// Exports a block, changes one pixel in the file and imports it again. The result is checked both
// as stored bits and as a decoded page, for one image in each of five formats.
TEST_F(BitmapForm, OnRealImagesAnEditedPixelChangesOnlyItsOwnBits) {
  struct Case {
    const char* file;
    TTileFormat format;
    int32_t offset;
  };
  const Case cases[] = {
      {"gb/m3_bgp_change.gb", tfGameBoy, 0x4000},
      {"nes/volumes.nes", tfNES, 16 + 16384},  // the character data
      {"snes/tellinglys.sfc", tfSNES, 0x8000},
      {"genesis/sgdk-basics-image/rom.bin", tfGenesis, 0x6000},
      {"gba/arm.gba", tfGBA, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path source = test::FixturePath(c.file);
    // The images are optional, and an empty path means that this one was not found. The skip ends
    // the whole test, not just this case.
    if (source.empty()) GTEST_SKIP() << "the folder of real images is absent";
    TChildForm* view = Open(fs::path(c.file).filename().string(), test::ReadFileBytes(source));
    ASSERT_NE(view, nullptr);
    view->FormatItems[c.format]->trigger();
    view->MoveTo(c.offset);
    Select(view, 5, 3, 9, 7);  // 4 x 4 tiles
    const QString path = PathOf("real.bmp");
    Export(view, path);
    Bytes file = test::ReadFileBytes(path.toStdString());
    ASSERT_EQ(file.size(), 1078u + 32 * 32);
    // Pixel (13, 21) of the block is stored in row 31 - 21 = 10; every one of
    // its bits is flipped, and bits the format does not hold are set as well.
    const uint8_t mask = uint8_t((1 << view->BitsPerPixel) - 1);
    // A reference into the file's bytes: the assignment below edits the picture that is then
    // written out and imported. The byte is 1078 + 333 = 1411.
    uint8_t& pixel = file[1078 + 10 * 32 + 13];
    const uint8_t before = pixel;
    ASSERT_EQ(before, PagePixel(view, 5 * 8 + 13, 3 * 8 + 21));
    // With 4 bits a pixel and a value of 5, this stores (5 ^ 15) | 0xF0 = 0xFA, of which the
    // format keeps 10. With 2 bits and a value of 2 it stores 0xF1, of which the format keeps 1.
    pixel = uint8_t((before ^ mask) | 0xF0);
    PlaceByIndex();  // the high bits are no colour the row shows
    ASSERT_TRUE(view->ReadPictureIntoClipboard(QString::fromStdString(dir.Write("edited.bmp", file))));
    const Bytes placed = EncodedAtSelection(view);
    int changedBits = 0;
    // The XOR leaves a 1 wherever the two images differ. Each bit of a pixel has one bit of its
    // own in the image, so flipping them all must change exactly BitsPerPixel bits.
    for (size_t i = 0; i < placed.size(); ++i) changedBits += std::popcount(uint8_t(placed[i] ^ view->Rom[i]));
    EXPECT_EQ(changedBits, view->BitsPerPixel);
    // Decoded again, the page differs from the one shown in that pixel only.
    TTileBitmap page;
    // A page of the view's own dimensions, decoded independently of the view. The sizes are set
    // before the pixel buffer is created from them.
    page.TileWidth = page.TileHeight = 8;
    page.ColCount = page.DecodeCols = view->Cols;
    page.RowCount = page.DecodeRows = view->Rows;
    CreateTileDib(page);
    SetDecodeFormat(page, view->TileFormat);
    // The expected page is the one on show, which the import has not touched, with a single pixel
    // replaced. That pixel is at column 5 * 8 + 13 = 53 and row 3 * 8 + 21 = 45.
    Bytes pixels(view->TileBitmap.Bits, view->TileBitmap.Bits + view->TileBitmap.ImageSize);
    DecodeTiles(placed.data() + view->Offset, page);
    // Without the extra high bits, since the format cannot hold them and decoding does not bring
    // them back.
    pixels[size_t(3 * 8 + 21) * size_t(page.PixelWidth()) + size_t(5 * 8 + 13)] = before ^ mask;
    EXPECT_EQ(Bytes(page.Bits, page.Bits + page.ImageSize), pixels);
    // Closes this view and lets its deferred deletion run before the next image is opened.
    view->RequestClose();
    ProcessEvents();
  }
  for (const auto& m : Messages()) EXPECT_EQ(m.Text, ColoursQuestion(PathOf("edited.bmp")));
}

// A picture painted in the view's colours whose palette a paint program has
// sorted anew (by brightness, as image tools do): its indexes no longer are the
// view's, its colours still are. Placed by colour it gives the view's own bytes
// back; by index, its indexes, shown in the colours they will have; a picture
// whose colours match asks nothing.
TEST_F(BitmapForm, APictureWhosePaletteWasSortedAnewAsksHowItIsPlaced) {
  TChildForm* view = OpenIn(tfGameBoy);
  ASSERT_NE(view, nullptr);
  Select(view, 2, 1, 6, 4);
  const QString exported = PathOf("as.bmp");
  Export(view, exported);
  const Bytes original = test::RomBytes(view);
  IndexedPicture picture;
  {
    const Bytes file = test::ReadFileBytes(exported.toStdString());
    picture.Width = 32;
    picture.Height = 24;
    // Turns the bottom-up rows of the file into the top-down order that IndexedPicture uses.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) picture.Pixels.push_back(file[1078 + size_t(23 - y) * 32 + size_t(x)]);
    for (size_t i = 0; i < 256; ++i)
      picture.Colours[i] = {file[54 + 4 * i], file[55 + 4 * i], file[56 + 4 * i], 0};
  }
  // Matching colours: placed by index without a question.
  ASSERT_TRUE(view->ReadPictureIntoClipboard(QString::fromStdString(dir.Write("same.bmp", WriteBmp8(picture)))));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(EncodedAtSelection(view), original);

  // The four colours sorted by brightness, the pixels following them.
  std::array<uint8_t, 4> order{0, 1, 2, 3};
  // Weighs red, green and blue as 299, 587 and 114 thousandths in whole numbers, which keeps the
  // order exact without floating point.
  const auto brightness = [&](uint8_t i) {
    const RgbQuad& q = picture.Colours[i];
    return 299 * q.rgbRed + 587 * q.rgbGreen + 114 * q.rgbBlue;
  };
  std::sort(order.begin(), order.end(), [&](uint8_t a, uint8_t b) { return brightness(a) > brightness(b); });
  // If the colours were in this order already, sorting would change no index and the rest of the
  // test would pass without testing anything.
  ASSERT_NE(order, (std::array<uint8_t, 4>{0, 1, 2, 3})) << "sorted as it was: no test";
  IndexedPicture sorted = picture;
  // The inverse of order: it maps an old index to its new place. If order is {3, 0, 2, 1}, old
  // index 3 becomes 0, 0 becomes 1, 2 stays 2 and 1 becomes 3.
  std::array<uint8_t, 256> newIndex{};
  for (uint8_t k = 0; k < 4; ++k) {
    sorted.Colours[k] = picture.Colours[order[k]];
    newIndex[order[k]] = k;
  }
  // Pixels and colours are renumbered together, so the picture looks the same as before and only
  // its numbers differ.
  for (uint8_t& p : sorted.Pixels) p = newIndex[p];
  const QString path = QString::fromStdString(dir.Write("sorted.bmp", WriteBmp8(sorted)));

  struct Case {
    int answer;
    bool placed;
  };
  for (const Case c : {Case{IDNO, true}, Case{IDYES, true}, Case{IDCANCEL, false}}) {
    SCOPED_TRACE(c.answer);
    test::Scripted().Messages.clear();
    // Replaces the queue instead of adding to it, so no answer is carried over from the case
    // before.
    test::Scripted().MessageAnswers = {c.answer};
    // A mark for the cancelled case: a successful import sets the block's width, so a width that
    // is still 0 shows that the clipboard was left alone.
    Workspace->ClipTiles.ColCount = 0;
    EXPECT_EQ(view->ReadPictureIntoClipboard(path), c.placed);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, ColoursQuestion(path));
    EXPECT_EQ(Messages()[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    if (c.answer == IDNO) EXPECT_EQ(EncodedAtSelection(view), original);  // by colour: the view's bytes
    if (c.answer == IDYES) {
      const TTileBitmap& clip = Workspace->ClipTiles;
      // Placed by index, the clipboard holds the file's own numbers, while its colours are those
      // of the view's row and not the sorted ones in the file.
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(clip.Bits[y * 32 + x], sorted.At(x, y));
      for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ColourOf(clip.Info.bmiColors[i]), ColourOf(view->TileBitmap.Info.bmiColors[i])) << i;
    }
    if (c.answer == IDCANCEL) EXPECT_EQ(Workspace->ClipTiles.ColCount, 0);
  }
  EXPECT_FALSE(view->Modified);
}

// The ways in which the target of an export can refuse to be written. Each has its own set-up and
// its own check of what is left on disk.
enum class Failure { TargetIsAFolder, FolderMissing, FolderNotWritable, FileNotWritable };

class FailedExport : public BitmapForm, public testing::WithParamInterface<Failure> {};

// Runs the export as another user when this one is root, whom no permission
// stops: a child process that gives up root. The child reports through its
// exit code: 0 when exactly the expected message was shown.
int ExportAsNobody(TChildForm* view, const QString& path, const QString& expected) {
  // The child works on a copy of this process, so the messages it records never reach the parent,
  // and the exit code has to carry the verdict.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Groups go first and the user last, because once the user is no longer root the process may
    // not change its groups. Code 3 means that root could not be given up. _exit ends the child
    // without running the test program's exit handlers a second time.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    test::Scripted().FileAnswers.push_back(path);
    view->ExportBitmap1->trigger();
    const auto& m = test::Scripted().Messages;
    // Code 1 stands for a wrong number of messages, code 2 below for a single message with the
    // wrong text, caption or flags.
    if (m.size() != 1) ::_exit(1);
    ::_exit(m[0].Text == expected && m[0].Caption == QStringLiteral("Vorbelle") &&
                    m[0].Flags == (MB_OK | MB_ICONERROR)
                ? 0
                : 2);
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal gives -1, which no exit code can
  // equal.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Sets up one obstacle, exports into it, and checks the message with the system's reason and then
// the disk: no new file, no leftover and no damage to what was there.
TEST_P(FailedExport, LeavesNoFileAndSaysSo) {
  TChildForm* view = OpenIn(tfNES);
  ASSERT_NE(view, nullptr);
  Select(view, 0, 0, 2, 2);
  const fs::path folder = dir.Path() / "out";
  fs::path target = folder / "tiles.bmp";
  const Bytes old = {1, 2, 3};
  QString reason;
  switch (GetParam()) {
    case Failure::TargetIsAFolder:
      fs::create_directories(target);
      reason = QString::fromStdString(SystemErrorText(EISDIR));
      break;
    // The folder is deliberately not created, and the check at the end shows that the export does
    // not create it either.
    case Failure::FolderMissing: reason = QString::fromStdString(SystemErrorText(ENOENT)); break;
    case Failure::FolderNotWritable:
      fs::create_directories(folder);
      ::chmod(folder.c_str(), 0555);
      reason = QString::fromStdString(SystemErrorText(EACCES));
      break;
    case Failure::FileNotWritable:
      fs::create_directories(folder);
      // The existing file gets known contents before it is made read-only. Its folder stays
      // writable to its owner, so replacing the file by a rename would get past its mode; the
      // export is expected to fail all the same.
      dir.Write("out/tiles.bmp", old);
      ::chmod(target.c_str(), 0444);
      reason = QString::fromStdString(SystemErrorText(EACCES));
      break;
  }
  const QString path = QString::fromStdString(target.string());
  const QString expected = ExportError(path, reason);
  const bool permission = GetParam() == Failure::FolderNotWritable || GetParam() == Failure::FileNotWritable;
  // Root is not held back by file modes, so as root these two cases would export successfully.
  // Only they need the child process.
  if (permission && ::geteuid() == 0) {
    ::chmod(dir.Path().c_str(), 0755);  // the other user must reach the folder
    ASSERT_EQ(ExportAsNobody(view, path, expected), 0);
  } else {
    Export(view, path);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text, expected);
    EXPECT_EQ(Messages()[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_OK | MB_ICONERROR));
  }
  switch (GetParam()) {
    case Failure::TargetIsAFolder:
      EXPECT_TRUE(fs::is_directory(target));
      EXPECT_TRUE(fs::is_empty(target));
      // Lists the folder to catch a temporary file left behind next to the target.
      EXPECT_EQ(test::Entries(folder), std::set<std::string>{"tiles.bmp"});
      break;
    case Failure::FolderMissing: EXPECT_FALSE(fs::exists(folder)); break;
    case Failure::FolderNotWritable: EXPECT_TRUE(fs::is_empty(folder)); break;
    case Failure::FileNotWritable:
      // The old contents must be intact, so a failed export may not have emptied the file first.
      EXPECT_EQ(test::ReadFileBytes(target), old);
      EXPECT_EQ(test::Entries(folder), std::set<std::string>{"tiles.bmp"});
      break;
  }
  EXPECT_FALSE(view->Modified);
}

// The generator names each case after its obstacle, so a failing run shows which one it was
// instead of a number.
INSTANTIATE_TEST_SUITE_P(, FailedExport,
                         testing::Values(Failure::TargetIsAFolder, Failure::FolderMissing,
                                         Failure::FolderNotWritable, Failure::FileNotWritable),
                         [](const testing::TestParamInfo<Failure>& info) {
                           switch (info.param) {
                             case Failure::TargetIsAFolder: return "TargetIsAFolder";
                             case Failure::FolderMissing: return "FolderMissing";
                             case Failure::FolderNotWritable: return "FolderNotWritable";
                             case Failure::FileNotWritable: return "FileNotWritable";
                           }
                           // Not reached for the four values above; it gives the function a result
                           // on every path.
                           return "";
                         });

}  // namespace
}  // namespace vorbelle
