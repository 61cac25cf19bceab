// Compressed blocks in a real Game Boy Advance image, through the windows: F4
// and Shift+F4 find the streams the test wrote into it, Enter opens one as a
// view of its own, and that view's save writes it back compressed into the
// image, which a decoder written here from the format's description reads.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "arranger/arranger_test_support.h"
#include "compression/compression.h"
#include "compression/reference_codecs.h"
#include "editor/edit_form.h"
#include "journal/journal.h"
#include "palette/pal_form.h"
#include "palette/shape_widget.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::Bytes;
using test::Cell;
using test::FormsTest;
using test::Mouse;
using Type = CompressionType;

const QString kCaption = QStringLiteral("Vorbelle");
constexpr int32_t kTile = 32;  // bytes of a Game Boy Advance tile

QString Hex(int64_t offset) {
  return QStringLiteral("0x") + QString::number(offset, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
QString Count(int64_t n) { return QLocale(QLocale::Greek).toString(qlonglong(n)); }

// Tiles of a real image: 4-bit tiles of a Genesis program's graphics.
Bytes RealTiles(size_t tiles, size_t from = 0x6000) {
  const Bytes image = test::ReadFileBytes(test::FixturePath("genesis/sgdk-basics-image/rom.bin"));
  if (image.size() < from + tiles * kTile) return {};
  return Bytes(image.begin() + long(from), image.begin() + long(from + tiles * kTile));
}

// A stream written by the test's own encoders.
Bytes StreamOf(Type type, const Bytes& data) {
  switch (type) {
    case Type::Lz77: return test::GreedyLz77(data);
    case Type::RunLength: return test::GreedyRunLength(data);
    case Type::Huffman4: return test::FlatHuffman4(data);
    case Type::Huffman8: return test::ChainHuffman8(data);
    case Type::Difference8: return test::Difference(data, 1);
    case Type::Difference16: return test::Difference(data, 2);
  }
  return {};
}

struct Planted {
  int64_t Offset;
  Type Kind;
  Bytes Tiles;
  Bytes Stream;
};

// The decompressed bytes of the stream at offset, by the test's decoder.
std::optional<test::ReferenceDecode> DecodedAt(const Bytes& image, int64_t offset) {
  return test::ReferenceDecodeStream(Bytes(image.begin() + long(offset), image.end()));
}

class CompressedBlocks : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    rom = test::ReadFileBytes(test::FixturePath("gba/arm.gba"));
    if (rom.empty() || RealTiles(64).empty()) GTEST_SKIP() << "the folder of real images is absent";
    MainForm->resize(1200, 900);
  }

  Planted Plant(int64_t offset, Type kind, Bytes tiles) {
    Planted p{offset, kind, std::move(tiles), {}};
    p.Stream = StreamOf(kind, p.Tiles);
    return p;
  }

  // The real image with the streams written into it at their offsets.
  Bytes With(const std::vector<Planted>& blocks) {
    Bytes image = rom;
    for (const Planted& p : blocks) {
      EXPECT_LE(p.Offset + int64_t(p.Stream.size()), int64_t(image.size()));
      std::copy(p.Stream.begin(), p.Stream.end(), image.begin() + p.Offset);
    }
    return image;
  }

  // Opens the image as arm.gba, the frame active and the view taking the keys.
  TChildForm* OpenGba(const Bytes& image) {
    TChildForm* view = Open("arm.gba", image);
    if (!view) return nullptr;
    TakeKeys(view);
    return view;
  }

  static void TakeKeys(TChildForm* view) {
    MainForm->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(MainForm, 2000));
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    if (QMdiSubWindow* sub = MainForm->SubWindowOf(view)) MainForm->MdiArea->setActiveSubWindow(sub);
    view->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), view);
  }

  // A page of 8 x 8 tiles, made with the keys: the scroll range reaches 0x1A78.
  static void SmallPage(TChildForm* view) {
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
      QTest::keyClick(view, Qt::Key_Up, Qt::ShiftModifier);
    }
    ASSERT_EQ(view->Cols, 8);
    ASSERT_EQ(view->Rows, 8);
  }

  static QString Note() { return MainForm->statusBar()->currentMessage(); }

  static QString FoundNote(const Planted& p, const QString& tail = {}) {
    return QStringLiteral("Μπλοκ %1 στη θέση %2: %3 bytes συμπιεσμένο, %4 bytes (%5 πλακίδια) αποσυμπιεσμένο")
               .arg(QString::fromUtf8(CompressionTypeName(p.Kind)), Hex(p.Offset), Count(int64_t(p.Stream.size())),
                    Count(int64_t(p.Tiles.size())), Count(int64_t(p.Tiles.size()) / kTile)) +
           tail + QStringLiteral(" · Enter: άνοιγμα");
  }

  // F4 and Enter: the block view of the first block after the view's offset.
  TChildForm* OpenNextBlock(TChildForm* view) {
    const int before = MainForm->MDIChildCount();
    QTest::keyClick(view, Qt::Key_F4);
    QTest::keyClick(view, Qt::Key_Return);
    if (MainForm->MDIChildCount() != before + 1) return nullptr;
    return MainForm->MDIChildren(before);
  }

  // A stroke in the tile editor: pixel (x, y) of the tile under cell (c, r)
  // of a view, in colour `index`, picked in the palette window.
  static void Stroke(TChildForm* view, int c, int r, int x, int y, int index) {
    Mouse mouse;
    mouse.Click(view, Qt::LeftButton, Cell(view, c, r));
    ASSERT_EQ(Workspace->ActiveView(), view);
    test::Scripted().Tick += 10000;  // no double click on the colour
    QTest::mouseClick(PalForm->Shapes[size_t(index)], Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(view->FGIndex, index);
    test::Scripted().Tick += 10000;  // no double click
    QTest::mouseClick(EditForm, Qt::LeftButton, {}, QPoint(x * 16 + 8, y * 16 + 8));
  }

  // The colour index of pixel (x, y) of the 4-bit tile at offset, and the
  // bytes with it set to `index`.
  static int PixelAt(const Bytes& b, int64_t tile, int x, int y) {
    const uint8_t byte = b[size_t(tile + y * 4 + x / 2)];
    return x % 2 ? byte >> 4 : byte & 0x0F;
  }
  static Bytes WithPixel(Bytes b, int64_t tile, int x, int y, int index) {
    uint8_t& byte = b[size_t(tile + y * 4 + x / 2)];
    byte = uint8_t(x % 2 ? (byte & 0x0F) | index << 4 : (byte & 0xF0) | index);
    return b;
  }

  void SaveAfterTheChange(TChildForm* parent, TChildForm* block, int64_t offset);

  static std::vector<ScriptedPlatform::ShownMessage>& Messages() { return test::Scripted().Messages; }
  static void Answer(std::initializer_list<int> answers) {
    for (int a : answers) test::Scripted().MessageAnswers.push_back(a);
  }
  static bool IsOpen(TChildForm* view) {
    for (int i = 0; i < MainForm->MDIChildCount(); ++i)
      if (MainForm->MDIChildren(i) == view && !view->Released()) return true;
    return false;
  }

  Bytes rom;
};

// --- finding ---

TEST_F(CompressedBlocks, F4AndShiftF4FindTheBlocksWrittenIntoARealImage) {
  const std::vector<Planted> planted = {
      Plant(0x0400, Type::Lz77, RealTiles(32)),
      Plant(0x1000, Type::Huffman4, RealTiles(16, 0x6800)),
      // Past the last page start of an 8 x 8 page (0x1A78).
      Plant(0x1E00, Type::RunLength, RealTiles(8, 0x6400)),
  };
  ASSERT_LE(planted[0].Offset + int64_t(planted[0].Stream.size()), planted[1].Offset);
  ASSERT_LE(planted[1].Offset + int64_t(planted[1].Stream.size()), planted[2].Offset);
  TChildForm* view = OpenGba(With(planted));
  ASSERT_NE(view, nullptr);
  SmallPage(view);
  ASSERT_EQ(view->Offset, 0xC0);  // the header's end
  const QString clamped = QStringLiteral(" · η σελίδα αρχίζει όσο πιο κοντά γίνεται, στη θέση 0x00001A78");

  struct Step {
    Qt::KeyboardModifiers modifiers;
    int32_t offset;  // the view's, afterwards
    QString note;
  };
  const Step steps[] = {
      {Qt::NoModifier, 0x400, FoundNote(planted[0])},
      {Qt::NoModifier, 0x1000, FoundNote(planted[1])},
      {Qt::NoModifier, 0x1A78, FoundNote(planted[2], clamped)},
      // From the block's end on, not from the page: nothing after it, and the view stays.
      {Qt::NoModifier, 0x1A78, QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ από τη θέση 0x00001F06 ως το τέλος")},
      {Qt::ShiftModifier, 0x1000, FoundNote(planted[1])},
      {Qt::ShiftModifier, 0x400, FoundNote(planted[0])},
      {Qt::ShiftModifier, 0x400, QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ πριν από τη θέση 0x00000400")},
      {Qt::NoModifier, 0x1000, FoundNote(planted[1])},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.note.toStdString());
    QTest::keyClick(view, Qt::Key_F4, step.modifiers);
    EXPECT_EQ(view->Offset, step.offset);
    EXPECT_EQ(view->ScrollBar->value(), step.offset);
    EXPECT_EQ(Note(), step.note);
  }
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_FALSE(view->Modified);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(CompressedBlocks, TheRealImageAsItIsHoldsNoBlock) {
  TChildForm* view = OpenGba(rom);
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_F4);
  EXPECT_EQ(Note(), QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ από τη θέση 0x000000C0 ως το τέλος"));
  view->MoveTo(0x200);
  const int32_t at = view->Offset;
  QTest::keyClick(view, Qt::Key_F4, Qt::ShiftModifier);
  EXPECT_EQ(Note(), QStringLiteral("Δεν βρέθηκε συμπιεσμένο μπλοκ πριν από τη θέση %1").arg(Hex(at)));
  EXPECT_EQ(view->Offset, at);
  // Enter where no block starts opens nothing.
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(Note(), QStringLiteral("Δεν υπάρχει συμπιεσμένο μπλοκ στη θέση %1· το F4 βρίσκει το επόμενο").arg(Hex(at)));
  EXPECT_EQ(MainForm->MDIChildCount(), 1);
}

// A search longer than a moment shows how far it is, holds every other key
// and click, and stops at Esc with the view where it was.
TEST_F(CompressedBlocks, ALongSearchShowsItsProgressAndStopsAtEsc) {
  Bytes big = rom;
  big.resize(1 << 20, 0);
  const Planted far = Plant(0xF0000, Type::Lz77, RealTiles(16));
  std::copy(far.Stream.begin(), far.Stream.end(), big.begin() + far.Offset);
  TChildForm* view = OpenGba(big);
  ASSERT_NE(view, nullptr);
  // Past the real image's bytes: a run-length header there takes the zeros after it as its stream.
  view->MoveTo(0x4000);
  const int32_t start = view->Offset;

  test::Scripted().TickStep = 1000;  // every reading of the clock is a second later
  QString progress;
  std::optional<Qt::CursorShape> cursor;
  QTimer::singleShot(0, view, [&] {
    progress = Note();
    cursor = test::OverrideCursor();
    QTest::keyClick(view, Qt::Key_PageDown);  // held
    QTest::keyClick(view, Qt::Key_Escape);
  });
  QTest::keyClick(view, Qt::Key_F4);
  test::Scripted().TickStep = 0;
  EXPECT_EQ(progress, QStringLiteral("Αναζήτηση συμπιεσμένου μπλοκ... 0% (Esc: διακοπή)"));
  EXPECT_EQ(cursor, Qt::WaitCursor);
  EXPECT_EQ(Note(), QStringLiteral("Η αναζήτηση συμπιεσμένου μπλοκ σταμάτησε"));
  EXPECT_EQ(view->Offset, start);
  EXPECT_EQ(test::OverrideCursor(), std::nullopt);

  // Not stopped, the same search finds the block.
  QTest::keyClick(view, Qt::Key_F4);
  EXPECT_EQ(view->Offset, far.Offset);
  EXPECT_EQ(Note(), FoundNote(far));
}

// --- the block view ---

TEST_F(CompressedBlocks, EnterOpensTheFoundBlockAsAViewOfItsOwn) {
  const std::vector<Planted> planted = {Plant(0x0400, Type::Lz77, RealTiles(32)),
                                        Plant(0x1E00, Type::RunLength, RealTiles(8, 0x6400))};
  TChildForm* parent = OpenGba(With(planted));
  ASSERT_NE(parent, nullptr);
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);  // palette row 1
  ASSERT_EQ(parent->PaletteRow, 1);
  TChildForm* block = OpenNextBlock(parent);
  ASSERT_NE(block, nullptr);

  EXPECT_TRUE(block->IsBlockView());
  EXPECT_EQ(block->BlockParent, parent);
  EXPECT_EQ(test::ShownCaption(block), QStringLiteral("arm.gba: μπλοκ lz77 στη θέση 0x00000400"));
  EXPECT_EQ(block->Rom, planted[0].Tiles);
  EXPECT_EQ(block->TileFormat, tfGBA);
  EXPECT_EQ(block->Palette, parent->Palette);
  EXPECT_EQ(block->PaletteRow, 1);
  EXPECT_EQ(block->Zoom, parent->Zoom);
  // The decompressed bytes have no header: the page starts at their first tile.
  EXPECT_EQ(block->Offset, 0);
  EXPECT_EQ(block->Range().Min, 0);
  EXPECT_EQ(test::TileIndexes(block, 0, tfGBA), test::CellPixels(block->TileBitmap, 0, 0));
  // No file of its own: no journal, and Save as is not offered.
  EXPECT_TRUE(block->FileName.isEmpty());
  EXPECT_EQ(block->Journal, nullptr);
  EXPECT_EQ(MainForm->ActiveMDIChild(), block);
  EXPECT_EQ(Workspace->ActiveView(), block);
  MainForm->FileMenuClick();
  EXPECT_FALSE(MainForm->SaveAs1->isEnabled());
  MainForm->SaveAs1Click();
  EXPECT_TRUE(test::Scripted().FileDialogs.empty());
  EXPECT_EQ(MainForm->StatusPanel(0), QStringLiteral("1K"));

  // The same block again: its view comes to the front, no second one.
  TakeKeys(parent);
  QTest::keyClick(parent, Qt::Key_Return);
  EXPECT_EQ(MainForm->MDIChildCount(), 2);
  EXPECT_EQ(MainForm->ActiveMDIChild(), block);

  // A block past the last page start opens from where its search left the view.
  TakeKeys(parent);
  TChildForm* far = OpenNextBlock(parent);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(test::ShownCaption(far), QStringLiteral("arm.gba: μπλοκ rle στη θέση 0x00001E00"));
  EXPECT_EQ(far->Rom, planted[1].Tiles);
  EXPECT_TRUE(Messages().empty());
}

// A stroke in the block view and Ctrl+S: the parent's bytes hold the new
// stream, which decodes to exactly the stroke; the parent is modified, its
// page shows the new bytes and its journal has them.
TEST_F(CompressedBlocks, AStrokeSavedGoesIntoTheParentAsANewStream) {
  // Room to spare: a one-pixel edit can make the tightest stream a byte longer.
  Planted p = Plant(0x0400, Type::Lz77, RealTiles(32));
  p.Stream = test::LiteralLz77(p.Tiles);
  const Bytes image = With({p});
  TChildForm* parent = OpenGba(image);
  ASSERT_NE(parent, nullptr);
  SmallPage(parent);
  TChildForm* block = OpenNextBlock(parent);
  ASSERT_NE(block, nullptr);
  const uint64_t journaled = parent->Journal->Records();

  const int64_t tile = 1 * kTile;  // cell (1, 0)
  const int index = (PixelAt(p.Tiles, tile, 3, 2) + 1) % 16;
  Stroke(block, 1, 0, 3, 2, index);
  const Bytes edited = WithPixel(p.Tiles, tile, 3, 2, index);
  ASSERT_EQ(block->Rom, edited);
  ASSERT_TRUE(block->Modified);
  EXPECT_EQ(test::ShownCaption(block), QStringLiteral("arm.gba: μπλοκ lz77 στη θέση 0x00000400*"));
  EXPECT_EQ(parent->Rom, image);  // nothing reaches the parent before the save

  TakeKeys(block);
  QTest::keyClick(block, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(Messages().empty()) << Messages().front().Text.toStdString();
  EXPECT_FALSE(block->Modified);
  EXPECT_EQ(test::ShownCaption(block), QStringLiteral("arm.gba: μπλοκ lz77 στη θέση 0x00000400"));

  const Bytes now = test::RomBytes(parent);
  const std::optional<test::ReferenceDecode> decoded = DecodedAt(now, p.Offset);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Out, edited);
  EXPECT_GE(decoded->SmallestDistance, 2);
  // Within the old stream's room; the rest of the room and every byte outside
  // it are as they were.
  const size_t room = (p.Stream.size() + 3) / 4 * 4;
  ASSERT_LE(decoded->Used, room);
  const size_t padded = (decoded->Used + 3) / 4 * 4;
  for (size_t i = 0; i < now.size(); ++i) {
    const size_t at = i - size_t(p.Offset);
    if (i < size_t(p.Offset) || at >= padded)
      EXPECT_EQ(now[i], image[i]) << i;
    else if (at >= decoded->Used)
      EXPECT_EQ(now[i], 0) << i;  // the new stream's padding
  }
  EXPECT_TRUE(parent->Modified);
  EXPECT_EQ(test::ShownCaption(parent), QStringLiteral("arm.gba*"));
  EXPECT_GT(parent->Journal->Records(), journaled);
  // The parent's page, at the block, shows the new bytes.
  ASSERT_EQ(parent->Offset, p.Offset);
  for (int c = 0; c < parent->Cols; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(test::CellPixels(parent->TileBitmap, c, 0), test::TileIndexes(parent, test::OffsetOf(parent, c, 0), tfGBA));
  }

  // Saved as any image, the file holds the stroke.
  TakeKeys(parent);
  QTest::keyClick(parent, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(parent->Modified);
  const std::optional<test::ReferenceDecode> onDisk = DecodedAt(test::ReadFileBytes(dir.Path() / "arm.gba"), p.Offset);
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->Out, edited);
}

// A save that cannot write the block says why, and writes nothing: the
// parent keeps its bytes and the block view its edits.
TEST_F(CompressedBlocks, ABlockThatCannotBeWrittenBackIsRefusedWithItsReason) {
  // Eight times one tile: a short stream, whose room eight tiles of code do not fit in.
  Bytes repeated;
  const Bytes one = RealTiles(1, 0x6020);
  for (int i = 0; i < 8; ++i) repeated.insert(repeated.end(), one.begin(), one.end());
  struct Case {
    const char* name;
    Planted block;
    std::function<QString(const Bytes& written, const Planted&)> reason;
  };
  const Case cases[] = {
      {"too long", Plant(0x0400, Type::Lz77, repeated),
       [](const Bytes& written, const Planted& p) {
         const size_t length = test::FewestLz77Bytes(written);
         const size_t room = (p.Stream.size() + 3) / 4 * 4;
         return QStringLiteral("η νέα ροή lz77 έχει %1 bytes, %2 περισσότερα από τα %3 που πιάνει η παλιά "
                               "στη θέση 0x400 (1024), και δεν χωράει· το ROM δεν άλλαξε")
             .arg(length)
             .arg(length - room)
             .arg(room);
       }},
      {"read only", Plant(0x0400, Type::Difference16, repeated),
       [](const Bytes&, const Planted&) { return QStringLiteral("τα φίλτρα διαφορών μόνο διαβάζονται"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().clear();
    const Bytes image = With({c.block});
    TChildForm* parent = OpenGba(image);
    ASSERT_NE(parent, nullptr);
    SmallPage(parent);
    TChildForm* block = OpenNextBlock(parent);
    ASSERT_NE(block, nullptr);
    // Eight tiles of the image's code, copied and pasted over the block's.
    parent->MoveTo(0x1800);
    parent->SetSelection({0, 0, 8, 1});
    parent->SelShown = true;
    parent->Copy1Click();
    TakeKeys(block);
    block->Paste1Click();
    ASSERT_TRUE(block->Placing);
    Mouse mouse;
    mouse.Click(block, Qt::LeftButton, Cell(block, 4, 4));
    ASSERT_TRUE(block->Modified);
    const Bytes written = test::RomBytes(block);
    ASSERT_EQ(written, Bytes(image.begin() + 0x1800, image.begin() + 0x1900));

    MainForm->Save1Click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Text,
              QStringLiteral("Πρόβλημα: το μπλοκ %1 στη θέση 0x00000400 δεν γράφτηκε στο 'arm.gba': %2.")
                  .arg(QString::fromUtf8(CompressionTypeName(c.block.Kind)), c.reason(written, c.block)));
    EXPECT_EQ(Messages()[0].Caption, kCaption);
    EXPECT_EQ(Messages()[0].Flags, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(parent->Rom, image);
    EXPECT_FALSE(parent->Modified);
    EXPECT_TRUE(block->Modified);
    EXPECT_EQ(block->Rom, written);

    // Its close box asks; Yes refuses again and keeps it open.
    Answer({IDYES});
    EXPECT_FALSE(block->RequestClose());
    ProcessEvents();
    EXPECT_EQ(Messages().size(), 3u);
    EXPECT_TRUE(IsOpen(block));
    block->Modified = false;
    MainForm->CloseAllViews();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

// Closing the parent asks about its block view first (a Yes writes into the
// parent), then about the parent; a Cancel anywhere keeps both open.
TEST_F(CompressedBlocks, ClosingTheParentAsksItsBlockViewFirst) {
  const Planted p = Plant(0x0400, Type::Lz77, RealTiles(32));
  const Bytes image = With({p});
  struct Case {
    const char* name;
    bool blockEdited, parentEdited;
    std::vector<int> answers;
    bool byExit;  // as the main window's close does, for every view
    int questions;
    bool blockOpen, parentOpen;
    bool blockWritten;  // the parent's bytes hold the block view's edit
    bool fileWritten;   // and so does the file
  };
  const Case cases[] = {
      {"cancel at the block", true, true, {IDCANCEL}, false, 1, true, true, false, false},
      {"no, then cancel", true, true, {IDNO, IDCANCEL}, false, 2, true, true, false, false},
      {"yes, then cancel", true, true, {IDYES, IDCANCEL}, false, 2, true, true, true, false},
      {"yes, yes", true, false, {IDYES, IDYES}, false, 2, false, false, true, true},
      {"yes, no", true, true, {IDYES, IDNO}, false, 2, false, false, true, false},
      {"no, no", true, true, {IDNO, IDNO}, false, 2, false, false, false, false},
      {"exit: yes, yes", true, true, {IDYES, IDYES}, true, 2, false, false, true, true},
      {"nothing edited", false, false, {}, false, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().clear();
    TChildForm* parent = OpenGba(image);
    ASSERT_NE(parent, nullptr);
    TChildForm* block = OpenNextBlock(parent);
    ASSERT_NE(block, nullptr);
    Bytes edited = p.Tiles;
    if (c.blockEdited) {
      edited[40] ^= 0x33;
      block->Modified = true;
      Workspace->Write(block, 40, 41, [&] { block->RomData[40] = edited[40]; });
    }
    if (c.parentEdited) {  // far from the stream
      parent->Modified = true;
      Workspace->Write(parent, 0x2000, 0x2001, [&] { parent->RomData[0x2000] ^= 0x5A; });
    }
    const Bytes parentBefore = test::RomBytes(parent);
    for (int a : c.answers) test::Scripted().MessageAnswers.push_back(a);
    if (c.byExit)
      MainForm->FormClose();
    else
      MainForm->SubWindowOf(parent)->close();
    ProcessEvents();

    ASSERT_EQ(int(Messages().size()), c.questions);
    const QString blockQuestion = QStringLiteral(" Αποθήκευση του arm.gba: μπλοκ lz77 στη θέση 0x00000400?");
    if (c.questions >= 1 && c.blockEdited) EXPECT_EQ(Messages()[0].Text, blockQuestion);
    if (c.questions == 2) EXPECT_EQ(Messages()[1].Text, QStringLiteral(" Αποθήκευση του arm.gba?"));
    for (const auto& m : Messages()) EXPECT_EQ(m.Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(IsOpen(block), c.blockOpen);
    EXPECT_EQ(IsOpen(parent), c.parentOpen);
    if (c.parentOpen) {
      const std::optional<test::ReferenceDecode> d = DecodedAt(test::RomBytes(parent), p.Offset);
      ASSERT_TRUE(d);
      EXPECT_EQ(d->Out, c.blockWritten ? edited : p.Tiles);
      if (!c.blockWritten) EXPECT_EQ(test::RomBytes(parent), parentBefore);
      EXPECT_TRUE(parent->Modified);
    }
    if (c.blockOpen) {
      EXPECT_EQ(block->Rom, edited);  // a No keeps the edits of a view that stays
      EXPECT_EQ(block->Modified, !c.blockWritten);
    }
    const Bytes file = test::ReadFileBytes(dir.Path() / "arm.gba");
    const std::optional<test::ReferenceDecode> onDisk = DecodedAt(file, p.Offset);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->Out, c.fileWritten ? edited : p.Tiles);
    if (!c.fileWritten) EXPECT_EQ(file, image);

    if (c.parentOpen) {
      block->Modified = false;
      parent->Modified = false;
      MainForm->CloseAllViews();
      ProcessEvents();
    }
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

// Another window writing over the block's stream in the parent: an
// unmodified block view reads the block again, or says once that it no
// longer decodes; a modified one keeps its edits and says so once; either
// way the next save asks before it writes over the change.
TEST_F(CompressedBlocks, AWriteOverTheStreamByAnotherWindowIsNeverSilentlyStale) {
  Planted p = Plant(0x0400, Type::Lz77, RealTiles(32));
  p.Stream = test::LiteralLz77(p.Tiles);  // room for the block view's saves
  const Bytes image = With({p});
  // The parent's page starts at the stream: its byte 5, the first literal, is
  // pixels (2, 1) and (3, 1) of cell (0, 0); its byte 0, the type, pixel (0, 0).
  struct Case {
    const char* name;
    bool blockEdited;
    int x, y;  // the parent's pixel the stroke changes
    bool readAgain;
    QString told;
  };
  const QString named = QStringLiteral("Το μπλοκ lz77 στη θέση 0x00000400 του 'arm.gba' άλλαξε από άλλο παράθυρο");
  const Case cases[] = {
      {"unmodified, still a stream", false, 2, 1, true, {}},
      {"unmodified, no stream", false, 0, 0, false,
       named + QStringLiteral(" και δεν αποσυμπιέζεται πια: η θέση δεν έχει πια ροή lz77. Το παράθυρο του "
                              "μπλοκ δείχνει τα bytes όπως ήταν· η αποθήκευση θα ρωτήσει πριν γράψει από "
                              "πάνω του.")},
      {"modified", true, 2, 1, false,
       named + QStringLiteral(". Οι αλλαγές σας μένουν στο παράθυρο του μπλοκ· η αποθήκευση θα ρωτήσει "
                              "πριν γράψει από πάνω του.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().clear();
    TChildForm* parent = OpenGba(image);
    ASSERT_NE(parent, nullptr);
    SmallPage(parent);
    TChildForm* block = OpenNextBlock(parent);
    ASSERT_NE(block, nullptr);
    Bytes blockBytes = p.Tiles;
    if (c.blockEdited) {
      Stroke(block, 2, 0, 0, 0, (PixelAt(p.Tiles, 2 * kTile, 0, 0) + 1) % 16);
      ASSERT_TRUE(block->Modified);
      blockBytes = test::RomBytes(block);
    }

    TakeKeys(parent);
    ASSERT_EQ(parent->Offset, p.Offset);
    Stroke(parent, 0, 0, c.x, c.y, (PixelAt(image, p.Offset, c.x, c.y) + 1) % 16);
    ASSERT_NE(test::RomBytes(parent), image);
    ProcessEvents();
    const std::optional<test::ReferenceDecode> now = DecodedAt(test::RomBytes(parent), p.Offset);
    if (c.readAgain) {
      ASSERT_TRUE(now);
      EXPECT_EQ(block->Rom, now->Out);
      EXPECT_NE(block->Rom, p.Tiles);
      EXPECT_FALSE(block->Modified);
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_EQ(block->Rom, blockBytes);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0].Text, c.told);
      EXPECT_EQ(Messages()[0].Flags, unsigned(MB_OK | MB_ICONWARNING));
      // Said once: a second write over the stream says nothing more.
      Stroke(parent, 0, 0, c.x, c.y, (PixelAt(test::RomBytes(parent), p.Offset, c.x, c.y) + 1) % 16);
      ProcessEvents();
      EXPECT_EQ(Messages().size(), 1u);
      SaveAfterTheChange(parent, block, p.Offset);
    }
    parent->Modified = false;
    block->Modified = false;
    MainForm->CloseAllViews();
    ProcessEvents();
    ASSERT_EQ(MainForm->MDIChildCount(), 0);
  }
}

// An edit of a block view whose stream another window changed, then its
// save: asked first; No writes nothing, Yes writes it.
void CompressedBlocks::SaveAfterTheChange(TChildForm* parent, TChildForm* block, int64_t offset) {
    const size_t before = Messages().size();
    Stroke(block, 3, 0, 1, 1, (PixelAt(test::RomBytes(block), 3 * kTile, 1, 1) + 1) % 16);
    const Bytes parentNow = test::RomBytes(parent);
    const QString question = QStringLiteral("Το μπλοκ lz77 στη θέση 0x00000400 του 'arm.gba' άλλαξε από άλλο "
                                            "παράθυρο αφότου διαβάστηκε. Να γραφτεί από πάνω του;");
    Answer({IDNO});
    TakeKeys(block);
    QTest::keyClick(block, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_EQ(Messages().back().Text, question);
    EXPECT_EQ(Messages().back().Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(test::RomBytes(parent), parentNow);
    EXPECT_TRUE(block->Modified);
    Answer({IDYES});
    QTest::keyClick(block, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Messages().size(), before + 2);
    const std::optional<test::ReferenceDecode> saved = DecodedAt(test::RomBytes(parent), offset);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Out, test::RomBytes(block));
    EXPECT_FALSE(block->Modified);
    // Written, the stream is the view's again: the next save asks nothing.
    Stroke(block, 3, 0, 2, 1, (PixelAt(test::RomBytes(block), 3 * kTile, 2, 1) + 1) % 16);
    TakeKeys(block);
    QTest::keyClick(block, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Messages().size(), before + 2);
    EXPECT_FALSE(block->Modified);
}

}  // namespace
}  // namespace vorbelle
