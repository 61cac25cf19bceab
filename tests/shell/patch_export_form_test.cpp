// File > "Εξαγωγή διόρθωσης...": the patch from the file as last opened or
// saved to what a save writes, applied to the untouched file by the patch
// core, gives the saved file byte for byte; and every refusal is said.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "arranger/arranger_test_support.h"
#include "editor/edit_form.h"
#include "image/file_name_ui.h"
#include "patch/patch_kind.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::Cell;
using test::FormsTest;
using test::Mouse;
using Bytes = std::vector<uint8_t>;

class PatchExportForm : public FormsTest {
 protected:
  TChildForm* OpenImage(const std::string& name, size_t size, uint32_t seed = 9) {
    file = test::RandomBytes(size, seed);
    TChildForm* v = Open(name, file);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    test::Place(v, test::LeftPlace);
    MainForm->resize(800, 600);
    ProcessEvents();
    return v;
  }
  // A byte changed as every writer changes one: through the road.
  static void Write(TChildForm* v, int64_t at, uint8_t value) {
    v->Modified = true;
    Workspace->Write(v, at, at + 1, [&] { v->RomData[at] = value; });
  }
  // Answers the dialog with name (relative to the test's folder) and exports.
  void Export(const std::string& name) {
    test::Scripted().FileAnswers.push_back(PathOf(name));
    MainForm->ExportPatch1->trigger();
  }
  Bytes Saved(const TChildForm* v) const { return test::ReadFileBytes(v->FileName.toStdString()); }
  Bytes PatchFile(const std::string& name) const { return test::ReadFileBytes(dir.Path() / name); }
  const ScriptedPlatform::ShownMessage* LastMessage() const {
    return test::Scripted().Messages.empty() ? nullptr : &test::Scripted().Messages.back();
  }

  Bytes file;
  Mouse mouse;
};

// Three edits made as the user makes them, a patch of each kind, then a save:
// each patch applied to the untouched file gives the saved file, the header
// fix of a Game Boy image included.
TEST_F(PatchExportForm, APatchAppliedToTheUntouchedFileGivesTheSavedFile) {
  struct Case {
    const char* image;
    const char* patch;
    PatchKind kind;
  };
  const Case cases[] = {
      {"ship.gb", "ship.ips", PatchKind::Ips},
      {"ship.gb", "ship.bps", PatchKind::Bps},
      {"ship.bin", "other name.IPS", PatchKind::Ips},
      {"ship.bin", "ship.bps", PatchKind::Bps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image << " to " << c.patch);
    // Larger than a bank of 32 KiB, as every Game Boy cartridge is: its sum covers the header.
    TChildForm* v = OpenImage(c.image, 0x150 + 8 * 4096);
    ASSERT_NE(v, nullptr);
    mouse.Drag(v, Cell(v, 9, 9), v, Cell(v, 2, 3));
    mouse.Click(v, Qt::LeftButton, Cell(v, 5, 0));
    mouse.Click(EditForm, Qt::LeftButton, QPoint(40, 40));
    Write(v, v->RomSize - 1, uint8_t(~file.back()));
    ASSERT_TRUE(v->Modified);

    Export(c.patch);
    ASSERT_FALSE(test::Scripted().FileDialogs.empty());
    const auto& shown = test::Scripted().FileDialogs.back();
    EXPECT_EQ(shown.Kind, FileDialogKind::Save);
    EXPECT_EQ(shown.Title, QStringLiteral("Εξαγωγή διόρθωσης"));
    EXPECT_EQ(shown.Filter, QStringLiteral("Διόρθωση IPS (*.ips)|*.ips|Διόρθωση BPS (*.bps)|*.bps"));
    EXPECT_EQ(shown.DefaultExt, QStringLiteral("ips"));
    EXPECT_EQ(shown.Options, unsigned(ofOverwritePrompt | ofHideReadOnly));
    EXPECT_EQ(shown.ProposedName, WithExtensionOf(v->FileName, QStringLiteral(".ips")));
    EXPECT_TRUE(test::Scripted().Messages.empty()) << LastMessage()->Text.toStdString();
    const Bytes patch = PatchFile(c.patch);
    ASSERT_FALSE(patch.empty());
    EXPECT_EQ(PatchKindOfBytes(patch), c.kind);
    EXPECT_TRUE(v->Modified);  // the export saves nothing of the image
    EXPECT_EQ(Saved(v), file);

    ASSERT_TRUE(v->SaveImage(v->FileName));
    const Bytes saved = Saved(v);
    if (std::string(c.image) == "ship.gb") {
      ASSERT_NE(Bytes(saved.begin() + 0x14D, saved.begin() + 0x150),
                Bytes(file.begin() + 0x14D, file.begin() + 0x150));  // the checksums were fixed
    }
    const PatchResult applied = ApplyPatch(patch, file);
    ASSERT_EQ(applied.Error, PatchError::None);
    EXPECT_EQ(applied.Bytes, saved);

    // Saved: the file is the saved one, and a patch now changes nothing (it asks first).
    test::Scripted().MessageAnswers.push_back(IDYES);
    Export("after save.bps");
    EXPECT_TRUE(test::Scripted().MessageAnswers.empty());  // the question was asked
    const PatchResult nothing = ApplyPatch(PatchFile("after save.bps"), saved);
    ASSERT_EQ(nothing.Error, PatchError::None);
    EXPECT_EQ(nothing.Bytes, saved);
    v->RequestClose();
    ProcessEvents();
    test::Scripted().Reset();
  }
}

// IPS names offsets in 24 bits: a change past 16 MiB is refused with a
// message, and nothing is written; BPS takes it. A change at the offset that
// reads as "EOF" is written so that it applies.
TEST_F(PatchExportForm, IpsRefusesAChangePast16MiBAndBpsTakesIt) {
  TChildForm* v = OpenImage("large.bin", (size_t(16) << 20) + 4096);
  ASSERT_NE(v, nullptr);
  Write(v, 0x454F46, uint8_t(~file[0x454F46]));
  Write(v, (int64_t(16) << 20) + 100, uint8_t(~file[(size_t(16) << 20) + 100]));
  Export("large.ips");
  ASSERT_NE(LastMessage(), nullptr);
  EXPECT_EQ(LastMessage()->Caption, QStringLiteral("Vorbelle"));
  EXPECT_EQ(LastMessage()->Flags, unsigned(MB_OK | MB_ICONERROR));
  EXPECT_EQ(LastMessage()->Text,
            QStringLiteral("Πρόβλημα: η διόρθωση δεν αποθηκεύτηκε στο αρχείο '%1'\n(το 'large.bin' αλλάζει "
                           "και μετά τα πρώτα 16.777.216 bytes (16 MiB), όπου μια διόρθωση IPS δεν φτάνει: "
                           "διαλέξτε διόρθωση BPS)")
                .arg(PathOf("large.ips")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "large.ips"));

  Export("large.bps");
  const PatchResult applied = ApplyPatch(PatchFile("large.bps"), file);
  ASSERT_EQ(applied.Error, PatchError::None);
  EXPECT_EQ(applied.Bytes, test::RomBytes(v));

  // Below the limit, the change at 0x454F46 alone goes into an IPS patch.
  Write(v, (int64_t(16) << 20) + 100, file[(size_t(16) << 20) + 100]);
  Export("eof.ips");
  const PatchResult eof = ApplyPatch(PatchFile("eof.ips"), file);
  ASSERT_EQ(eof.Error, PatchError::None);
  EXPECT_EQ(eof.Bytes, test::RomBytes(v));
}

// A name without a patch's extension is written as the chosen file type says.
TEST_F(PatchExportForm, TheChosenFileTypeGivesTheKindOfANameWithoutOne) {
  TChildForm* v = OpenImage("kind.bin", 8192);
  ASSERT_NE(v, nullptr);
  Write(v, 100, uint8_t(~file[100]));
  for (auto [index, kind] : {std::pair{2, PatchKind::Bps}, std::pair{1, PatchKind::Ips}}) {
    SCOPED_TRACE(index);
    MainForm->SavePatchDialog.FilterIndex = index;
    Export("notes.dat");
    EXPECT_EQ(test::Scripted().FileDialogs.back().ProposedName,
              WithExtensionOf(v->FileName, index == 2 ? QStringLiteral(".bps") : QStringLiteral(".ips")));
    EXPECT_EQ(PatchKindOfBytes(PatchFile("notes.dat")), kind);
  }
}

// What cannot be written is said, and leaves the image and its file alone.
TEST_F(PatchExportForm, APatchOverTheImageOrInAMissingFolderIsRefused) {
  TChildForm* v = OpenImage("self.bin", 8192);
  ASSERT_NE(v, nullptr);
  Write(v, 10, uint8_t(~file[10]));
  const Bytes edited = test::RomBytes(v);
  struct Case {
    std::string answer;
    QString reasonStart;
  };
  const Case cases[] = {
      {"self.bin", QStringLiteral("(είναι το ίδιο αρχείο με το '%1', που είναι ανοιχτό)").arg(PathOf("self.bin"))},
      {"no such folder/self.ips", QStringLiteral("(")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    test::Scripted().Messages.clear();
    Export(c.answer);
    ASSERT_NE(LastMessage(), nullptr);
    EXPECT_EQ(LastMessage()->Flags, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(LastMessage()->Text.startsWith(
        QStringLiteral("Πρόβλημα: η διόρθωση δεν αποθηκεύτηκε στο αρχείο '%1'").arg(PathOf(c.answer))));
    EXPECT_TRUE(LastMessage()->Text.contains(QStringLiteral("\n") + c.reasonStart));
    EXPECT_EQ(Saved(v), file);
    EXPECT_EQ(test::RomBytes(v), edited);
  }
}

// Nothing to patch: the question comes first, and No shows no dialog.
TEST_F(PatchExportForm, WithNothingChangedItAsksFirst) {
  TChildForm* v = OpenImage("same.bin", 8192);
  ASSERT_NE(v, nullptr);
  test::Scripted().MessageAnswers.push_back(IDNO);
  MainForm->ExportPatch1->trigger();
  ASSERT_EQ(test::Scripted().Messages.size(), 1u);
  EXPECT_EQ(test::Scripted().Messages[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(test::Scripted().Messages[0].Text,
            QStringLiteral("Το 'same.bin' δεν διαφέρει από το αρχείο όπως ανοίχτηκε ή αποθηκεύτηκε "
                           "τελευταία· η διόρθωση δεν θα αλλάζει τίποτα. Να γραφτεί;"));
  EXPECT_TRUE(test::Scripted().FileDialogs.empty());
  // A change written back to the file's byte is no change.
  Write(v, 50, uint8_t(~file[50]));
  Write(v, 50, file[50]);
  test::Scripted().MessageAnswers.push_back(IDYES);
  Export("empty.ips");
  EXPECT_EQ(test::Scripted().Messages.size(), 2u);
  EXPECT_EQ(PatchFile("empty.ips"), (Bytes{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}));
}

}  // namespace
}  // namespace vorbelle
