// Palette files in the windows: the view's Load, Save and Save as commands,
// the palette file tried at opening, and a palette that survives a reopen.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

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
using Bytes = std::vector<uint8_t>;

// A refused load reports this text last. When a .VRP file could be read but its header was wrong,
// kBadVrp comes before it.
const QString kNotLoaded = QStringLiteral("Η παλέτα δεν φορτώθηκε");
// The trailing space belongs to the expected text, since the tests compare whole strings.
const QString kBadVrp = QStringLiteral("Πρόβλημα: Η παλέτα δεν έχει την σωστή μορφή του VRB. ");
const QString kAskSave = QStringLiteral("Η παλέτα έχει τροποποιηθεί. Να γίνει αποθήκευση;");

// Builds a palette file in memory: a four-byte header, three letters and the format number, then
// the raw entries. No entry count is stored, so a reader has to work it out from the length: 48
// bytes of RGB make 16 entries.
Bytes Vrp(uint8_t format, const Bytes& entries) {
  Bytes out = {'V', 'R', 'P', format};
  out.insert(out.end(), entries.begin(), entries.end());
  return out;
}

// A save state: `offset` filler bytes, the palette block, a few more bytes.
Bytes SaveState(size_t offset, const Bytes& block, size_t tail = 16) {
  // The block starts exactly `offset` bytes in, so a reader that is off by one byte gets other
  // colours. A `tail` of 0 makes the file end with the last byte of the block.
  Bytes out = test::RandomBytes(offset, 99);
  out.insert(out.end(), block.begin(), block.end());
  const Bytes more = test::RandomBytes(tail, 98);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

// Entries in the file run red, green, blue, while Bgr is filled blue first, hence the descending
// indexes. The caller must pass at least 3 * count bytes, as nothing is checked here.
std::vector<Bgr> FromRgbBytes(const Bytes& b, size_t count) {
  std::vector<Bgr> out;
  for (size_t i = 0; i < count; ++i) out.push_back({b[3 * i + 2], b[3 * i + 1], b[3 * i]});
  return out;
}
std::vector<Bgr> FromNesBytes(const Bytes& b, size_t count) {
  std::vector<Bgr> out;
  for (size_t i = 0; i < count; ++i) {
    // Only the low six bits pick the colour, so 0x41 gives entry 1 and 0xFF gives entry 63.
    const auto& m = NESMasterPalette[b[i] & 0x3F];
    out.push_back({m[2], m[1], m[0]});
  }
  return out;
}
std::vector<Bgr> FromBgr15Bytes(const Bytes& b, size_t count) {
  std::vector<Bgr> out;
  for (size_t i = 0; i < count; ++i) {
    // Two bytes, low one first, hold red in bits 0-4, green in 5-9 and blue in 10-14. Bytes 1F 7C
    // give 0x7C1F, which is blue 31, green 0, red 31. The masks below drop bit 15, and the shift
    // by 3 turns 31 into 248, not 255.
    const unsigned v = b[2 * i] | b[2 * i + 1] << 8;
    out.push_back(
        {uint8_t((v >> 10 & 31) << 3), uint8_t((v >> 5 & 31) << 3), uint8_t((v & 31) << 3)});
  }
  return out;
}

Bgr FromQuad(const RgbQuad& q) { return {q.rgbBlue, q.rgbGreen, q.rgbRed}; }

// Returns every checked item rather than the first, so comparing with a one-element list proves
// both that the right item is checked and that no other one is.
std::vector<QString> CheckedTexts(const QMenu* menu) {
  std::vector<QString> checked;
  for (const QAction* a : menu->actions())
    if (a->isChecked()) checked.push_back(a->text());
  return checked;
}

class PaletteFilesForm : public FormsTest {
 protected:
  // A 4-bit view whose palette count is 64 and whose handed-back row is 1,
  // so that a load visibly moves both.
  TChildForm* OpenPrepared() {
    TChildForm* view = Open("img.smc", test::RandomBytes(0x10000, 21));
    if (!view) return nullptr;
    view->EntriesItems[2]->trigger();  // "&64"
    // One step up takes the view from row 0 to row 1. A load that resets the row can then be told
    // from one that leaves it alone.
    QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    EXPECT_EQ(view->PaletteRow, 1);
    // Drops what opening the view recorded, so that a test can count messages and dialogs from
    // zero.
    Scripted().Messages.clear();
    Scripted().FileDialogs.clear();
    return view;
  }
  static void LoadThrough(TChildForm* view, const QString& path) {
    // The answer has to be queued before the click, because the file dialog is answered from this
    // list while Load1Click is still running.
    Scripted().FileAnswers.push_back(path);
    view->Load1Click();
  }
  static std::vector<QString> MessageTexts() {
    std::vector<QString> texts;
    for (const auto& m : Scripted().Messages) texts.push_back(m.Text);
    return texts;
  }
};

TEST_F(PaletteFilesForm, LoadPaletteTakesEveryKindOfFile) {
  const Bytes rgb16 = test::RandomBytes(48, 1), rgb20 = test::RandomBytes(60, 2);
  Bytes nes32 = test::RandomBytes(32, 3);
  nes32[0] = 0x41;  // beyond the 64 NES colours: the low 6 bits count
  nes32[1] = 0xFF;
  const Bytes bgr256 = test::RandomBytes(512, 4), nes300 = test::RandomBytes(300, 5);
  const Bytes bgr8 = test::RandomBytes(16, 6);
  // Pads a block with bytes that don't fill a whole entry. The loader must ignore them: 48 + 2
  // bytes of RGB are still 16 entries, and 16 + 1 bytes of BGR15 are still 8.
  auto plus = [](Bytes b, size_t extra) {
    b.resize(b.size() + extra, 0xEE);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
    TPaletteFormat format;
    int32_t count;
    const char* formatItem;
    // The item expected to be checked for the count. Counts without an item of their own, here 20,
    // 8 and 0, check "&64", although PaletteCount keeps the exact number.
    const char* countItem;
    std::vector<Bgr> entries;
  };
  // The numbers in the first names are file sizes, such as 4 + 48 = 52. ENDS.ST3 stops right after
  // its block and must still load. many.VRP carries 300 one-byte entries, of which the first 256
  // are taken. none.VRP has a header only and loads as an empty palette.
  const Case cases[] = {
      {"p52.VRP", Vrp(0, rgb16), pfRGB, 16, "&RGB", "&16", FromRgbBytes(rgb16, 16)},
      {"p53.VRP", Vrp(0, plus(rgb16, 1)), pfRGB, 16, "&RGB", "&16", FromRgbBytes(rgb16, 16)},
      {"p54.VRP", Vrp(0, plus(rgb16, 2)), pfRGB, 16, "&RGB", "&16", FromRgbBytes(rgb16, 16)},
      {"p64.VRP", Vrp(0, rgb20), pfRGB, 20, "&RGB", "&64", FromRgbBytes(rgb20, 20)},
      {"lower.vrp", Vrp(0, rgb16), pfRGB, 16, "&RGB", "&16", FromRgbBytes(rgb16, 16)},
      {"GAME.ST3", SaveState(22791, nes32), pfNES, 32, "&NES", "&32", FromNesBytes(nes32, 32)},
      {"ENDS.ST3", SaveState(22791, nes32, 0), pfNES, 32, "&NES", "&32", FromNesBytes(nes32, 32)},
      {"GAME.ZST", SaveState(52243, bgr256), pfBGR15, 256, "&SNES", "&256",
       FromBgr15Bytes(bgr256, 256)},
      {"many.VRP", Vrp(1, nes300), pfNES, 256, "&NES", "&256", FromNesBytes(nes300, 256)},
      {"few.VRP", Vrp(2, plus(bgr8, 1)), pfBGR15, 8, "&SNES", "&64", FromBgr15Bytes(bgr8, 8)},
      {"none.VRP", Vrp(0, {}), pfRGB, 0, "&RGB", "&64", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = OpenPrepared();
    ASSERT_NE(view, nullptr);
    // Taken before the load, because a short file replaces only the first entries and the rest
    // must keep these colours.
    const TPalette before = view->Palette;
    const QString path = QString::fromStdString(dir.Write(c.name, c.file));
    LoadThrough(view, path);

    EXPECT_TRUE(Scripted().Messages.empty());
    ASSERT_EQ(Scripted().FileDialogs.size(), 1u);
    EXPECT_EQ(Scripted().FileDialogs[0].ProposedName, PathOf("img.VRP"));
    EXPECT_EQ(view->PaletteFormat, c.format);
    EXPECT_EQ(view->PaletteEntrySize, PaletteEntrySize(c.format));
    EXPECT_EQ(view->PaletteCount, c.count);
    EXPECT_EQ(CheckedTexts(view->Format2), std::vector<QString>{QString::fromUtf8(c.formatItem)});
    EXPECT_EQ(CheckedTexts(view->Entries1), std::vector<QString>{QString::fromUtf8(c.countItem)});
    // The expected palette is the old one overlaid with the file's entries: after 16 entries,
    // entry 16 onwards is unchanged. With none.VRP nothing is copied, so the colours stay while
    // format, count, file name and row still change.
    TPalette expected = before;
    std::copy(c.entries.begin(), c.entries.end(), expected.begin());
    EXPECT_EQ(view->Palette, expected);
    EXPECT_EQ(view->PaletteFileName, path);
    EXPECT_EQ(view->PaletteRow, 0);
    EXPECT_FALSE(view->PaletteModified);
    // The palette window shows row 0 of the new palette and offers its rows.
    EXPECT_EQ(PalForm->Target()->PaletteRow, 0);
    EXPECT_EQ(PalForm->Target()->PaletteEntryCount(), c.count);
    // Integer division: 20 entries give 1, 256 give 16, and 8 give 0.
    EXPECT_EQ(PalForm->PalUpDown->Max, c.count / 16);
    // All 16 colours of the row are checked even when fewer were loaded. After few.VRP, slots 8 to
    // 15 still show the old entries.
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[i]), expected[i]) << i;
      // The brush colour has red in the low byte and blue in the third, the reverse of the order
      // in which Bgr is filled.
      EXPECT_EQ(PalForm->Shapes[i]->BrushColor(),
                uint32_t(expected[i].Red | expected[i].Green << 8 | expected[i].Blue << 16))
          << i;
    }
    QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    // Row 1 can be reached only if it is complete. 32 entries make two full rows, so the click
    // moves; 20 entries make one full row and a part, so the row stays 0 although Max is 1.
    EXPECT_EQ(PalForm->Target()->PaletteRow, c.count / 16 >= 2 ? 1 : 0);
    QTest::mouseClick(PalForm->PalUpDown->DownButton, Qt::LeftButton);
    EXPECT_EQ(PalForm->Target()->PaletteRow, 0);
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(PaletteFilesForm, OpenPaletteDialogTitleFilterAndOptions) {
  TChildForm* view = OpenPrepared();
  ASSERT_NE(view, nullptr);
  Scripted().FileAnswers = {std::nullopt};
  const TPalette before = view->Palette;
  // Goes through the menu item instead of calling Load1Click, so the connection between the two is
  // tested as well.
  view->Load1->trigger();
  ASSERT_EQ(Scripted().FileDialogs.size(), 1u);
  const auto& d = Scripted().FileDialogs[0];
  EXPECT_EQ(d.Kind, FileDialogKind::Open);
  EXPECT_EQ(d.Title, QStringLiteral("Άνοιγμα παλέτας"));
  EXPECT_EQ(d.Filter, QStringLiteral("Όλες οι υποστηριζόμενες παλέτες|*.VRP;*.ST?;*.ZS?|"
                                     "Παλέτες Vorbelle (*.VRP)|*.VRP|"
                                     "NESticle Save States (*.STA)|*.ST?|"
                                     "ZSNES Save States (*.ZST)|*.ZS?"));
  EXPECT_EQ(d.DefaultExt, QStringLiteral("VRP"));
  EXPECT_EQ(d.Options,
            unsigned(ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofNoReadOnlyReturn));
  EXPECT_EQ(d.ProposedName, PathOf("img.VRP"));
  // Cancelled: nothing happens.
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(view->Palette, before);
  // 64 entries and row 1 are what OpenPrepared set up, so a cancelled dialog has reset neither.
  EXPECT_EQ(view->PaletteCount, 64);
  EXPECT_EQ(view->PaletteRow, 1);
}

TEST_F(PaletteFilesForm, RejectedFileLeavesEverythingAsItWas) {
  const Bytes rgb16 = test::RandomBytes(48, 7);
  struct Case {
    const char* name;
    std::optional<Bytes> file;  // nullopt: no such file (a folder for "folder.VRP")
    std::vector<QString> messages;
  };
  // GAME.TXT holds valid palette bytes and is refused for its extension alone. Format numbers 3
  // and 255 lie outside the known 0 to 2. before.ST3 ends where the block should begin, and the
  // two "inside" files stop one byte short of a full block, 31 of 32 and 511 of 512. A save state
  // that is too short gives only the general message.
  const Case cases[] = {
      {"GAME.TXT", Vrp(0, rgb16), {kNotLoaded}},
      {"magic.VRP", Bytes{'V', 'R', 'X', 0, 1, 2, 3}, {kBadVrp, kNotLoaded}},
      {"lower.VRP", Bytes{'v', 'r', 'p', 0, 1, 2, 3}, {kBadVrp, kNotLoaded}},
      {"three.VRP", Bytes{'V', 'R', 'P'}, {kBadVrp, kNotLoaded}},
      {"empty.VRP", Bytes{}, {kBadVrp, kNotLoaded}},
      {"format3.VRP", Vrp(3, rgb16), {kBadVrp, kNotLoaded}},
      {"format255.VRP", Vrp(255, rgb16), {kBadVrp, kNotLoaded}},
      {"before.ST3", test::RandomBytes(22791, 8), {kNotLoaded}},
      {"inside.STA", SaveState(22791, test::RandomBytes(31, 9), 0), {kNotLoaded}},
      {"inside.ZST", SaveState(52243, test::RandomBytes(511, 10), 0), {kNotLoaded}},
      {"short.ZS1", test::RandomBytes(100, 11), {kNotLoaded}},
      {"missing.VRP", std::nullopt, {kNotLoaded}},
      {"folder.VRP", std::nullopt, {kNotLoaded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = OpenPrepared();
    ASSERT_NE(view, nullptr);
    const TPalette before = view->Palette;
    const QString fileName = view->PaletteFileName;
    const QString path =
        c.file ? QString::fromStdString(dir.Write(c.name, *c.file)) : PathOf(c.name);
    // The folder has to exist before the load, so that this case differs from missing.VRP, where
    // nothing has that name.
    if (std::string(c.name) == "folder.VRP") std::filesystem::create_directory(dir.Path() / c.name);
    LoadThrough(view, path);
    EXPECT_EQ(MessageTexts(), c.messages);
    for (const auto& m : Scripted().Messages) {
      EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
      EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
    }
    EXPECT_EQ(view->Palette, before);
    EXPECT_EQ(view->PaletteFormat, pfRGB);
    EXPECT_EQ(view->PaletteEntrySize, 3);
    EXPECT_EQ(view->PaletteCount, 64);
    EXPECT_EQ(CheckedTexts(view->Format2), std::vector<QString>{QStringLiteral("&RGB")});
    EXPECT_EQ(CheckedTexts(view->Entries1), std::vector<QString>{QStringLiteral("&64")});
    EXPECT_EQ(view->PaletteFileName, fileName);
    EXPECT_EQ(view->PaletteRow, 1);
    EXPECT_EQ(PalForm->Target()->PaletteRow, 1);
    EXPECT_EQ(PalForm->Target()->PaletteEntryCount(), 64);
    // In a 4-bit view row 1 begins at entry 16, so the first bitmap colour must still be
    // before[16]. A failed load that reset the row would show before[0].
    EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[0]), before[16]);
    view->RequestClose();
    ProcessEvents();
    Scripted().Reset();
  }
}

TEST_F(PaletteFilesForm, SavedPaletteReadsBackSnappedToItsEncoding) {
  // Colours that no encoding stores exactly.
  Bytes rgb;
  // All values fit a byte: red ends at 247, green at 25 and blue at 225. The low three bits of red
  // are 7 in each entry, so five bits per channel have to lose something.
  for (int i = 0; i < 16; ++i)
    rgb.insert(rgb.end(), {uint8_t(7 + 16 * i), uint8_t(250 - 15 * i), uint8_t(i * i)});
  struct Case {
    // A pointer to member, because each case opens its own view and the menu item has to be taken
    // from that one.
    QAction* TChildForm::*item;
    TPaletteFormat format;
    // Four header bytes plus 16 entries, at one byte each for NES and two for BGR15.
    size_t fileSize;
  };
  const Case cases[] = {{&TChildForm::NES2, pfNES, 4 + 16}, {&TChildForm::GBA2, pfBGR15, 4 + 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TChildForm* view = OpenPrepared();
    ASSERT_NE(view, nullptr);
    const QString path = QString::fromStdString(dir.Write("colours.VRP", Vrp(0, rgb)));
    LoadThrough(view, path);
    // Captured before the format changes. Neither choosing a format nor saving may alter the
    // colours in memory; rounding shows only once the file is loaded again.
    const TPalette loaded = view->Palette;
    (view->*c.item)->trigger();
    view->Save1->trigger();
    EXPECT_TRUE(Scripted().Messages.empty());
    const Bytes written = dir.Read("colours.VRP");
    ASSERT_EQ(written.size(), c.fileSize);
    EXPECT_EQ(written[3], c.format);
    // Saving changes no colour and no name.
    EXPECT_EQ(view->Palette, loaded);
    EXPECT_EQ(view->PaletteFileName, path);

    LoadThrough(view, path);
    for (size_t i = 0; i < 16; ++i) {
      const Bgr& was = loaded[i];
      Bgr snapped;
      if (c.format == pfNES) {
        const auto& m = NESMasterPalette[NearestNESColour(was.Red, was.Green, was.Blue)];
        snapped = {m[2], m[1], m[0]};
      } else {
        // Clearing the low three bits equals storing five bits and shifting back: 250 becomes 248
        // and 7 becomes 0.
        snapped = {uint8_t(was.Blue & 0xF8), uint8_t(was.Green & 0xF8), uint8_t(was.Red & 0xF8)};
      }
      EXPECT_EQ(view->Palette[i], snapped) << i;
      EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[i]), snapped) << i;
    }
    EXPECT_EQ(view->PaletteFormat, c.format);
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(PaletteFilesForm, TwentyEntriesGoBackAsTwenty) {
  TChildForm* view = OpenPrepared();
  ASSERT_NE(view, nullptr);
  const Bytes file = Vrp(0, test::RandomBytes(60, 12));
  LoadThrough(view, QString::fromStdString(dir.Write("twenty.VRP", file)));
  ASSERT_EQ(view->PaletteCount, 20);
  view->Save1Click();
  // The save has to use the exact count, not the checked "&64" item. 20 entries give 4 + 60 = 64
  // bytes, where 64 entries would give 196.
  EXPECT_EQ(dir.Read("twenty.VRP"), file);
  EXPECT_EQ(Scripted().FileDialogs.size(), 1u);  // the open dialog only
}

TEST_F(PaletteFilesForm, EveryLoadAfterAColourEditAsksToSave) {
  TChildForm* view = OpenPrepared();
  ASSERT_NE(view, nullptr);
  const QString own = PathOf("img.VRP");
  // Not modified: no question.
  Scripted().FileAnswers = {std::nullopt};
  view->Load1Click();
  EXPECT_TRUE(Scripted().Messages.empty());

  // XOR with a nonzero constant changes the value whatever it was, so the bar is sure to report an
  // edit.
  PalForm->RedBar->setValue(PalForm->RedBar->value() ^ 0x55);
  ASSERT_TRUE(view->PaletteModified);
  // Runs one load on a modified palette and expects exactly one question. `answer` replies to that
  // question and `file` to the open dialog after it, where nullopt cancels.
  auto ask = [&](int answer, std::optional<QString> file) {
    Scripted().Messages.clear();
    Scripted().MessageAnswers = {answer};
    Scripted().FileAnswers = {file};
    view->Load1Click();
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    EXPECT_EQ(Scripted().Messages[0].Text, kAskSave);
    EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Scripted().Messages[0].Flags, MB_YESNO | MB_ICONQUESTION);
  };
  ask(IDNO, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(own.toStdString()));

  view->Save1Click();
  ASSERT_TRUE(std::filesystem::exists(own.toStdString()));
  // Saving does not clear the modified flag, so the next load asks again.
  EXPECT_TRUE(view->PaletteModified);
  ask(IDNO, std::nullopt);

  // Yes saves the palette as it is now, then the chosen file loads.
  PalForm->GreenBar->setValue(PalForm->GreenBar->value() ^ 0x33);
  const TPalette edited = view->Palette;
  const Bytes other = Vrp(0, test::RandomBytes(48, 13));
  ask(IDYES, QString::fromStdString(dir.Write("other.VRP", other)));
  // img.VRP must contain the green edit made after the earlier save, with all 64 entries. The
  // question therefore saves under the old name before the chosen file replaces palette and name.
  EXPECT_EQ(dir.Read("img.VRP"), WriteVrpFile(edited, pfRGB, 64));
  EXPECT_EQ(view->PaletteCount, 16);
  EXPECT_EQ(view->PaletteFileName, PathOf("other.VRP"));
  // The load leaves the flag set too. It is false after the loads in
  // LoadPaletteTakesEveryKindOfFile only because nothing was edited there.
  EXPECT_TRUE(view->PaletteModified);
  // Still asked after the load.
  ask(IDNO, std::nullopt);
}

TEST_F(PaletteFilesForm, SaveAsReplacesAnExistingFileWithoutAQuestion) {
  TChildForm* view = OpenPrepared();
  ASSERT_NE(view, nullptr);
  dir.Write("taken.VRP", Bytes{'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'});
  Scripted().FileAnswers = {PathOf("taken.VRP")};
  view->SaveAs1->trigger();
  ASSERT_EQ(Scripted().FileDialogs.size(), 1u);
  const auto& d = Scripted().FileDialogs[0];
  EXPECT_EQ(d.Kind, FileDialogKind::Save);
  EXPECT_EQ(d.Title, QStringLiteral("Αποθήκευση παλέτας"));
  EXPECT_EQ(d.Filter, QStringLiteral("Παλέτες Vorbelle (*.VRP)|*.VRP"));
  EXPECT_EQ(d.DefaultExt, QStringLiteral("VRP"));
  EXPECT_EQ(d.Options & ofOverwritePrompt, 0u);
  EXPECT_EQ(d.ProposedName, PathOf("img.VRP"));
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(dir.Read("taken.VRP"), WriteVrpFile(view->Palette, pfRGB, 64));
  EXPECT_EQ(view->PaletteFileName, PathOf("taken.VRP"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("img.VRP").toStdString()));

  // Cancelled: no name change and nothing written.
  Scripted().FileAnswers = {std::nullopt};
  // This edit makes the palette differ from taken.VRP. Without it the inequality below could not
  // show that the cancelled dialog wrote nothing.
  PalForm->BlueBar->setValue(PalForm->BlueBar->value() ^ 0x11);
  view->SaveAs1Click();
  EXPECT_EQ(Scripted().FileDialogs.back().ProposedName, PathOf("taken.VRP"));
  EXPECT_EQ(view->PaletteFileName, PathOf("taken.VRP"));
  EXPECT_NE(dir.Read("taken.VRP"), WriteVrpFile(view->Palette, pfRGB, 64));
}

TEST_F(PaletteFilesForm, SaveStateIsNeverWrittenOver) {
  enum Via { kSave, kLoad, kSaveAs };
  struct Case {
    const char* state;
    Bytes bytes;
    Via via;
    const char* chosen;   // answer of the dialog that asks for a palette file; nullptr cancels
    const char* written;  // the file that receives the palette, or nullptr
    // The name the save dialog must offer: the save state's own name with its extension replaced
    // by VRP, so game.st1 gives game.VRP.
    const char* proposed;
  };
  const Bytes nes = SaveState(22791, test::RandomBytes(32, 14));
  const Bytes snes = SaveState(52243, test::RandomBytes(512, 15));
  // Where the chosen name is the save state itself, the palette must end up in GAME.VRP and the
  // state must stay as it was.
  const Case cases[] = {
      {"GAME.ZST", snes, kSave, "mine.VRP", "mine.VRP", "GAME.VRP"},
      {"GAME.ZST", snes, kSave, nullptr, nullptr, "GAME.VRP"},
      {"GAME.ZST", snes, kSave, "GAME.ZST", "GAME.VRP", "GAME.VRP"},
      {"game.st1", nes, kSave, "game.VRP", "game.VRP", "game.VRP"},
      {"GAME.ZS2", snes, kLoad, "fromload.VRP", "fromload.VRP", "GAME.VRP"},
      {"Quest.sta", nes, kLoad, nullptr, nullptr, "Quest.VRP"},
      {"GAME.ZST", snes, kSaveAs, nullptr, nullptr, "GAME.VRP"},
      {"GAME.ZST", snes, kSaveAs, "as.VRP", "as.VRP", "GAME.VRP"},
      {"GAME.ZST", snes, kSaveAs, "GAME.ZST", "GAME.VRP", "GAME.VRP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " via " + std::to_string(c.via) + " " +
                 (c.chosen ? c.chosen : "cancel"));
    TChildForm* view = OpenPrepared();
    ASSERT_NE(view, nullptr);
    const QString state = QString::fromStdString(dir.Write(c.state, c.bytes));
    LoadThrough(view, state);
    ASSERT_EQ(view->PaletteFileName, state);
    // The edit sets the modified flag, without which the kLoad cases would ask no question and so
    // never reach the save dialog.
    PalForm->RedBar->setValue(PalForm->RedBar->value() ^ 0x20);
    const TPalette palette = view->Palette;
    // Removes the open dialog recorded by LoadThrough, so the lists hold only what the tested
    // command causes.
    Scripted().FileDialogs.clear();
    Scripted().Messages.clear();
    const std::optional<QString> chosen =
        c.chosen ? std::optional<QString>(PathOf(c.chosen)) : std::nullopt;
    switch (c.via) {
      case kSave:
        Scripted().FileAnswers = {chosen};
        view->Save1Click();
        break;
      case kLoad:
        Scripted().MessageAnswers = {IDYES};
        // Two dialogs follow one another here, so the order matters: the first answer names the
        // file to save to, the second cancels the load.
        Scripted().FileAnswers = {chosen, std::nullopt};  // then the open dialog is cancelled
        view->Load1Click();
        break;
      case kSaveAs:
        // Save as proposes the palette file of the save state, never the state itself.
        Scripted().FileAnswers = {chosen};
        view->SaveAs1Click();
        break;
    }
    std::vector<QString> proposals;
    for (const auto& d : Scripted().FileDialogs) {
      if (d.Kind != FileDialogKind::Save) continue;
      EXPECT_EQ(d.Title, QStringLiteral("Αποθήκευση παλέτας"));
      proposals.push_back(d.ProposedName);
    }
    // Must stop the test here, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(proposals.empty());
    EXPECT_EQ(proposals.back(), PathOf(c.proposed));
    EXPECT_EQ(dir.Read(c.state), c.bytes);
    if (c.written) {
      EXPECT_EQ(view->PaletteFileName, PathOf(c.written));
      EXPECT_EQ(dir.Read(c.written),
                WriteVrpFile(palette, view->PaletteFormat, view->PaletteCount));
    } else {
      EXPECT_FALSE(std::filesystem::exists(PathOf(c.proposed).toStdString()));
    }
    for (const auto& m : Scripted().Messages) EXPECT_EQ(m.Text, kAskSave);
    view->RequestClose();
    ProcessEvents();
    // Later cases reuse these names. A GAME.VRP left by the third case would fail the cancelled
    // Save as case, which expects no such file.
    if (c.written) std::filesystem::remove(PathOf(c.written).toStdString());
  }
}

TEST_F(PaletteFilesForm, PaletteSaveProblemsAreShownInGreek) {
  // A name of 249 bytes saves: the temporary file beside it takes a shorter one.
  const std::string stem(245, 'p');
  dir.Write(stem + ".VRP", Vrp(0, test::RandomBytes(48, 16)));
  TChildForm* view = Open(stem + ".BIN", test::RandomBytes(0x4000, 17));
  ASSERT_NE(view, nullptr);
  // 48 bytes of RGB are 16 entries, which shows that the palette file beside the image was found
  // and read at opening.
  ASSERT_EQ(view->PaletteCount, 16);
  PalForm->RedBar->setValue(PalForm->RedBar->value() ^ 0x40);
  view->Save1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
  const Bytes saved = WriteVrpFile(view->Palette, view->PaletteFormat, view->PaletteCount);
  EXPECT_EQ(dir.Read(stem + ".VRP"), saved);
  // Exactly the image and its palette are in the folder, so no temporary file was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

  // Expects a single error box naming the path and the reason, then clears the list so that the
  // next call again counts from zero.
  const auto expectProblem = [&](const QString& path, const QString& reason) {
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    const auto& m = Scripted().Messages[0];
    EXPECT_EQ(m.Text, QStringLiteral("Πρόβλημα: η παλέτα δεν αποθηκεύτηκε στο αρχείο '%1'\n(%2)").arg(path, reason));
    EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
    Scripted().Messages.clear();
  };
  // A folder where the palette file was.
  std::filesystem::remove(dir.Path() / (stem + ".VRP"));
  std::filesystem::create_directory(dir.Path() / (stem + ".VRP"));
  view->Save1Click();
  expectProblem(PathOf(stem + ".VRP"), QStringLiteral("στη θέση του αρχείου υπάρχει φάκελος"));
  // The failed save must leave nothing inside the folder that stands in its way.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / (stem + ".VRP")));

  // Into a folder that does not exist.
  Scripted().FileAnswers = {PathOf("no/such/folder.VRP")};
  view->SaveAs1Click();
  expectProblem(PathOf("no/such/folder.VRP"), QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "no"));
}

TEST_F(PaletteFilesForm, BrokenPaletteFileAtOpeningGivesTheDefault) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"magic", Bytes{'X', 'R', 'P', 0, 10, 20, 30}},
      {"short", Bytes{'V', 'R'}},
      {"format", Vrp(7, test::RandomBytes(48, 18))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted().Reset();
    const std::string stem = c.name;
    // The file must be there before Open, which looks for a palette with the image's name and the
    // extension VRP.
    dir.Write(stem + ".VRP", c.file);
    TChildForm* view = Open(stem + ".nes", test::RandomBytes(0x4000, 19));
    ASSERT_NE(view, nullptr);
    // One message only: opening reports the bad format but, unlike the Load command, does not add
    // kNotLoaded.
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    EXPECT_EQ(Scripted().Messages[0].Text, kBadVrp);
    EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Scripted().Messages[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(view->Palette, DefaultPalette);
    EXPECT_EQ(view->PaletteFormat, pfRGB);
    EXPECT_EQ(view->PaletteCount, 256);
    EXPECT_EQ(CheckedTexts(view->Format2), std::vector<QString>{QStringLiteral("&RGB")});
    EXPECT_EQ(CheckedTexts(view->Entries1), std::vector<QString>{QStringLiteral("&256")});
    // The view keeps the name of the broken file, so the save below overwrites it without a
    // dialog.
    EXPECT_EQ(view->PaletteFileName, PathOf(stem + ".VRP"));
    // The first save makes the file that the next opening finds.
    view->Save1Click();
    EXPECT_EQ(dir.Read(stem + ".VRP"), WriteVrpFile(DefaultPalette, pfRGB, 256));
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(PaletteFilesForm, EditedPaletteComesBackWithTheImage) {
  // A 1-bit image whose every pixel is index 1.
  TChildForm* view = Open("hero.BIN", Bytes(0x4000, 0xFF));
  ASSERT_NE(view, nullptr);
  Scripted().DoubleClickTime = 500;
  Scripted().ColorAnswers = {0x204080u};  // red 0x80, green 0x40, blue 0x20
  TShape* swatch = PalForm->Shapes[1];
  Scripted().Tick = 1000;
  QTest::mouseClick(swatch, Qt::LeftButton, {}, QPoint(5, 5));
  // 180 ticks after the first click, within the limit of 500, so the pair counts as a double click
  // and opens the colour dialog.
  Scripted().Tick = 1180;
  QTest::mouseClick(swatch, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(Scripted().ColorDialogColors.size(), 1u);
  QScrollBar* green = PalForm->GreenBar;
  // Holding the slider down while its position changes imitates a drag with the mouse. The last
  // position, 0xC8, is the 200 expected in the edit box.
  green->setSliderDown(true);
  for (int v : {0x50, 0x90, 0xC8}) green->setSliderPosition(v);
  green->setSliderDown(false);
  EXPECT_EQ(PalForm->GEdit->text(), QStringLiteral("200"));
  // Blue and red come from the colour dialog, green from the drag.
  const Bgr edited{0x20, 0xC8, 0x80};
  EXPECT_EQ(view->Palette[1], edited);
  EXPECT_EQ(view->BackBuffer.pixel(2, 2), qRgb(0x80, 0xC8, 0x20));
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  ASSERT_EQ(PalForm->Target()->PaletteRow, 1);
  // A row of a 1-bit view has two entries, so index 1 in row 1 is palette entry 1 * 2 + 1 = 3.
  EXPECT_EQ(view->BackBuffer.pixel(2, 2),
            qRgb(view->Palette[3].Red, view->Palette[3].Green, view->Palette[3].Blue));

  view->Save1->trigger();
  EXPECT_TRUE(Scripted().Messages.empty());
  const Bytes saved = dir.Read("hero.VRP");
  ASSERT_EQ(saved.size(), 4u + 768u);
  // Entry 1 starts after the header and one three-byte entry, at 4 + 3 = 7, and is stored red
  // first.
  EXPECT_EQ((Bytes{saved[7], saved[8], saved[9]}), (Bytes{0x80, 0xC8, 0x20}));
  EXPECT_TRUE(view->RequestClose());
  ProcessEvents();
  // The view has to be really gone, so that the colours checked below can come only from the file.
  ASSERT_EQ(MainForm->MDIChildCount(), 0);

  TChildForm* again = OpenPath(PathOf("hero.BIN"));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(again->Palette[1], edited);
  EXPECT_EQ(again->PaletteCount, 256);
  // The row is not kept with the palette: the view was closed on row 1 and comes back on row 0.
  EXPECT_EQ(again->PaletteRow, 0);
  EXPECT_FALSE(again->PaletteModified);
  EXPECT_EQ(again->PaletteFileName, PathOf("hero.VRP"));
  EXPECT_EQ(FromQuad(again->TileBitmap.Info.bmiColors[1]), edited);
  EXPECT_EQ(again->BackBuffer.pixel(2, 2), qRgb(0x80, 0xC8, 0x20));
  // Checks the painted window as well as the back buffer, since the second could be right and
  // still not reach the screen.
  EXPECT_EQ(again->grab().toImage().pixel(2, 2), qRgb(0x80, 0xC8, 0x20));
  EXPECT_EQ(PalForm->Shapes[1]->BrushColor(), 0x20C880u);
}

}  // namespace
}  // namespace vorbelle
