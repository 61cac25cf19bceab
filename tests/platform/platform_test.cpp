/*
 * Checks the text side of the file dialogs and the scripted platform that answers dialogs in
 * tests. A list of descriptions and patterns separated by bars becomes Qt name filters, and a
 * single extension can be read back out of such a filter. The scripted platform takes its answers
 * from queues filled beforehand and records what it was asked, so a test can examine both
 * afterwards.
 */
#include <gtest/gtest.h>

#include "platform/file_filter.h"
#include "platform/scripted_platform.h"
#include "support/ui_fixture.h"

namespace vorbelle {
namespace {

TEST(FileFilter, OpenRomFilterBecomesQtNameFilters) {
  const QString vcl = QStringLiteral(
      "Όλα τα αρχεία|*.*|Όλα τα roms|*.ADF;*.BIN;*.GB;*.GBA;*.GBC;*.NES;*.NGP;*.PCE;*.SMC;*.SMD;"
      "*.SMS;*.VB;*.XDF|Amiga|*.ADF|Gameboy/Gameboy color|*.GB;*.GBC|Gameboy Advance|*.GBA|"
      "Genesis|*.SMD;*.BIN|NES|*.NES|NGPC|*.NGP|PC Engine|*.PCE|Sega Master System|*.SMS|SNES|"
      "*.SMC|Virtual boy|*.VB|X68000|*.XDF");
  const QStringList filters = QtNameFilters(vcl);
  // The text alternates description and patterns, so its 26 pieces make 13 filters, numbered 0 to
  // 12 in the order given.
  ASSERT_EQ(filters.size(), 13);
  EXPECT_EQ(filters[0], QStringLiteral("Όλα τα αρχεία (*)"));  // every file, "readme" too
  EXPECT_EQ(filters[1], QStringLiteral("Όλα τα roms (*.ADF *.BIN *.GB *.GBA *.GBC *.NES *.NGP "
                                       "*.PCE *.SMC *.SMD *.SMS *.VB *.XDF)"));
  EXPECT_EQ(filters[3], QStringLiteral("Gameboy/Gameboy color (*.GB *.GBC)"));
  EXPECT_EQ(filters[12], QStringLiteral("X68000 (*.XDF)"));
}

TEST(FileFilter, DescriptionThatNamesItsPatternsIsNotRepeated) {
  // The description already ends with exactly the patterns in brackets, so nothing is added.
  EXPECT_EQ(QtNameFilters(QStringLiteral("Windows Bitmap (*.BMP)|*.BMP")),
            QStringList{QStringLiteral("Windows Bitmap (*.BMP)")});
  // The description names *.STA but the pattern is *.ST?, so the real pattern is still appended.
  EXPECT_EQ(QtNameFilters(QStringLiteral("NESticle Save States (*.STA)|*.ST?")),
            QStringList{QStringLiteral("NESticle Save States (*.STA) (*.ST?)")});
}

TEST(FileFilter, AFilterOfOneExtensionNamesIt) {
  // Only a lone pattern with a plain extension yields a name; a bare star, two patterns, a
  // wildcard within the extension or a second dot yields none.
  const std::pair<const char*, const char*> cases[] = {
      {"PNG (*.PNG)", "PNG"},
      {"Windows Bitmap (*.BMP)", "BMP"},
      {"Παλέτες Vorbelle (*.VRP)", "VRP"},
      {"Όλα τα αρχεία (*)", ""},
      {"Gameboy/Gameboy color (*.GB *.GBC)", ""},
      {"NESticle Save States (*.STA) (*.ST?)", ""},
      {"Odd (*.tar.gz)", ""},
      {"No patterns", ""},
  };
  for (const auto& [filter, ext] : cases)
    EXPECT_EQ(SingleExtensionOf(QString::fromUtf8(filter)), QString::fromUtf8(ext)) << filter;
}

TEST(ScriptedPlatform, AnswersFromItsQueuesAndRecordsEveryBox) {
  ScriptedPlatform p;
  // One answer for four boxes. IDNO differs from the IDCANCEL that these buttons give by default,
  // so the first result must come from the queue.
  p.MessageAnswers = {IDNO};
  EXPECT_EQ(p.MessageBox(QStringLiteral("q1"), QStringLiteral("Vorbelle"),
                         MB_YESNOCANCEL | MB_ICONQUESTION),
            IDNO);
  // Unanswered boxes take the Esc answer of their buttons.
  EXPECT_EQ(p.MessageBox(QStringLiteral("q2"), QStringLiteral("c"), MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(p.MessageBox(QStringLiteral("q3"), QStringLiteral("c"), MB_YESNO), IDNO);
  EXPECT_EQ(p.MessageBox(QStringLiteral("e"), QStringLiteral("c"), MB_OK | MB_ICONERROR), IDOK);
  // Four boxes less the one queued answer; all four are recorded, answered or not.
  EXPECT_EQ(p.Unanswered, 3);
  ASSERT_EQ(p.Messages.size(), 4u);
  EXPECT_EQ(p.Messages[0].Text, QStringLiteral("q1"));
  EXPECT_EQ(p.Messages[0].Caption, QStringLiteral("Vorbelle"));
  EXPECT_EQ(p.Messages[0].Flags, MB_YESNOCANCEL | MB_ICONQUESTION);

  // The empty optional stands for a cancelled dialog, which makes the second call return false.
  p.FileAnswers = {QStringLiteral("/tmp/a"), std::nullopt};
  FileDialog d;
  d.DefaultExt = QStringLiteral("VRP");
  d.FileName = QStringLiteral("/x/proposed");
  EXPECT_TRUE(p.RunFileDialog(d));
  // The queued name has no extension, so DefaultExt is added: /tmp/a becomes /tmp/a.VRP.
  EXPECT_EQ(d.FileName, QStringLiteral("/tmp/a.VRP"));
  EXPECT_FALSE(p.RunFileDialog(d));
  ASSERT_EQ(p.FileDialogs.size(), 2u);
  // The record holds the name proposed before the answer replaced it in the dialog.
  EXPECT_EQ(p.FileDialogs[0].ProposedName, QStringLiteral("/x/proposed"));

  p.ColorAnswers = {0x123456u};
  TColorDialog c;
  c.Color = 0xFFu;
  EXPECT_TRUE(p.RunColorDialog(c));
  EXPECT_EQ(c.Color, 0x123456u);
  // Likewise the colour recorded is the one the dialog opened with, not the one chosen.
  EXPECT_EQ(p.ColorDialogColors, std::vector<uint32_t>{0xFFu});

  p.Tick = 42;
  EXPECT_EQ(p.GetTickCount(), 42u);
}

}  // namespace
}  // namespace vorbelle
