// The command line: which arguments are file names, the answers printed
// without a window, and the opening of the named files as File > Open does.

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <filesystem>

#include "arranger/clip_form.h"
#include "image/file_name_ui.h"
#include "palette/pal_form.h"
#include "journal/journal_test_support.h"
#include "shell/command_line_app.h"
#include "shell/main_form.h"
#include "shell/vorbelle_app.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using test::Scripted;

// The reason in brackets that the tests below expect for a name that leads to no file, the empty
// name included.
const QString kMissing = QStringLiteral("το αρχείο ή ο φάκελός του δεν υπάρχει");

// Decodes the literals as UTF-8, which the Greek names and the undecodable-free option texts
// share, and lets a table row hold its arguments inline.
QStringList Texts(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* t : texts) list << QString::fromUtf8(t);
  return list;
}

// Arguments are judged from left to right, and the first option that settles the matter wins:
// "--version -x" prints the version and exits with 0, while "a.gb --bogus --help" is refused with
// 2. Names given before such an option are dropped, so Files is empty whenever no window starts.
// Names keep their order and their duplicates.
TEST(ReadCommandLine, FileNamesOpenAndOptionsAnswerWithoutAWindow) {
  struct Case {
    QStringList arguments;
    bool startWindow;
    QStringList files;
    int exitCode;
    const char* outputStart;  // "" for no output
    const char* errorPart;    // "" for no error text
  };
  const Case cases[] = {
      {{}, true, {}, 0, "", ""},
      {Texts({"b.nes", "a.gb", "b.nes"}), true, Texts({"b.nes", "a.gb", "b.nes"}), 0, "", ""},
      {Texts({"./-x", "-", ""}), true, Texts({"./-x", "-", ""}), 0, "", ""},
      // After "--" everything is a name, "--" and "--help" included.
      {Texts({"a.gb", "--", "-x", "--help", "--"}), true, Texts({"a.gb", "-x", "--help", "--"}), 0,
       "", ""},
      {Texts({"--help"}), false, {}, 0, "Χρήση: vorbelle [ΑΡΧΕΙΟ]...\n", ""},
      {Texts({"a.gb", "--help", "b.gb"}), false, {}, 0, "Χρήση: vorbelle", ""},
      {Texts({"--version"}), false, {}, 0, "Vorbelle 1.1\n", ""},
      {Texts({"-x", "a.gb"}), false, {}, 2, "", "άγνωστη επιλογή '-x'"},
      {Texts({"-h"}), false, {}, 2, "", "άγνωστη επιλογή '-h'"},
      {Texts({"--help=all"}), false, {}, 2, "", "άγνωστη επιλογή '--help=all'"},
      {Texts({"a.gb", "--bogus", "--help"}), false, {}, 2, "", "'--bogus'"},
      {Texts({"--version", "-x"}), false, {}, 0, "Vorbelle 1.1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    const TCommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.StartWindow, c.startWindow);
    EXPECT_EQ(line.Files, c.files);
    EXPECT_EQ(line.ExitCode, c.exitCode);
    const QString outputStart = QString::fromUtf8(c.outputStart);
    const QString errorPart = QString::fromUtf8(c.errorPart);
    // No expected text means exactly no output. A startsWith("") would pass for whatever was
    // printed, so the empty case needs its own comparison.
    if (outputStart.isEmpty())
      EXPECT_EQ(line.Output, QString());
    else
      EXPECT_TRUE(line.Output.startsWith(outputStart)) << line.Output.toStdString();
    // The same holds for contains(""), which is true of every string.
    if (errorPart.isEmpty())
      EXPECT_EQ(line.Error, QString());
    else
      EXPECT_TRUE(line.Error.contains(errorPart)) << line.Error.toStdString();
  }
}

TEST(ReadCommandLine, UsageNamesEveryOptionAndTheRefusalShowsTheWayOut) {
  const QString usage = ReadCommandLine(Texts({"--help"})).Output;
  for (const char* option : {"--help", "--version", "--", "--recover", "--recover --remove", "--recover --all"})
    EXPECT_TRUE(usage.contains(QString::fromUtf8(option))) << option;
  EXPECT_TRUE(usage.endsWith(QLatin1Char('\n')));
  // The refusal has to show how a file whose name begins with a dash can still be opened, by
  // writing it as "./-x".
  const QString refusal = ReadCommandLine(Texts({"-x"})).Error;
  EXPECT_TRUE(refusal.contains(QStringLiteral("./-x"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("vorbelle --help"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.endsWith(QLatin1Char('\n')));
}

// The exit codes tell the outcomes apart: 0 when there is simply nothing to list, 1 when the named
// file has no unsaved changes to remove, 2 when --recover is given an argument it does not take. A
// name before the option does not start the window, but "--" before it turns it into a file name.
TEST(ReadCommandLine, RecoverAnswersWithoutAWindowFromTheStateFolder) {
  test::JournalHome home;
  struct Case {
    QStringList arguments;
    bool startWindow;
    int exitCode;
    const char* outputStart;
    const char* errorPart;
  };
  const Case cases[] = {
      {Texts({"--recover"}), false, 0, "Δεν υπάρχουν μη αποθηκευμένες αλλαγές", ""},
      {Texts({"a.gb", "--recover", "--all"}), false, 0, "Δεν υπάρχουν μη αποθηκευμένες αλλαγές", ""},
      {Texts({"--recover", "--remove", "gone.gb"}), false, 1, "", "δεν υπάρχουν μη αποθηκευμένες αλλαγές του '"},
      {Texts({"--recover", "-x"}), false, 2, "", "το --recover δέχεται μόνο"},
      {Texts({"--", "--recover"}), true, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
    const TCommandLine line = ReadCommandLine(c.arguments);
    EXPECT_EQ(line.StartWindow, c.startWindow);
    EXPECT_EQ(line.ExitCode, c.exitCode);
    if (*c.outputStart)
      EXPECT_TRUE(line.Output.startsWith(QString::fromUtf8(c.outputStart))) << line.Output.toStdString();
    else
      EXPECT_EQ(line.Output, QString());
    if (*c.errorPart)
      EXPECT_TRUE(line.Error.contains(QString::fromUtf8(c.errorPart))) << line.Error.toStdString();
    else
      EXPECT_EQ(line.Error, QString());
  }
  // The table has no column for files, so the row that starts the window is checked here for the
  // name it must pass on.
  EXPECT_EQ(ReadCommandLine(Texts({"--", "--recover"})).Files, Texts({"--recover"}));
}

// Runs the way main() does: from argv, names relative to the start folder.
class CommandLineOpen : public FormsTest {
 protected:
  // Views and messages together count the files dealt with, whichever way each one ended: four
  // opened and one refused make five.
  static size_t Handled() { return size_t(MainForm->MDIChildCount()) + Scripted().Messages.size(); }

  // Takes the list by value because it adds the program's name and hands out writable pointers
  // into the strings.
  void OpenFromArgv(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vorbelle");
    std::vector<char*> argv;
    // The pointers are collected only after the insert above, which may move the strings. The list
    // must not change from here until ArgumentsOf has read argv.
    for (std::string& a : arguments) argv.push_back(a.data());
    const QString startFolder = QDir::currentPath();
    // Relative names must resolve against the test's folder, so it stays current until the files
    // have opened and is restored only at the end.
    ASSERT_TRUE(QDir::setCurrent(PathOf("")));
    const TCommandLine line = ReadCommandLine(ArgumentsOf(int(argv.size()), argv.data()));
    ASSERT_TRUE(line.StartWindow);
    OpenFilesOfCommandLineOnceShown(line.Files);
    // The files open from the message loop; each gives a view or a message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Handled() >= size_t(line.Files.size()); }));
    // With no files the wait above ends at once, so this is what gives an unwanted opening the
    // chance to happen before the caller checks.
    ProcessEvents();
    QDir::setCurrent(startFolder);
  }
};

// Five names, since "--" is not one of them: one fails and four give views. The names cover Greek
// letters, a leading dash written both as "./-" and after "--", an absolute path and an extension
// in capitals.
TEST_F(CommandLineOpen, OpensEachFileInOrderAndABadOneOnlyGivesItsMessage) {
  dir.Write("Παιχνίδι.gb", test::RandomBytes(0x8000, 1));
  dir.Write("-dot.nes", test::RandomBytes(0x6010, 2));
  dir.Write("-dash.sms", test::RandomBytes(0x4000, 3));
  const std::string absolute = dir.Write("abs.SFC", test::RandomBytes(0x10000, 4));
  // The first name is missing: the program is still in its no-image state
  // when the next one opens.
  OpenFromArgv({"gone.smc", "Παιχνίδι.gb", "./-dot.nes", absolute, "--", "-dash.sms"});

  ASSERT_EQ(Scripted().Messages.size(), 1u);
  const auto& m = Scripted().Messages[0];
  EXPECT_EQ(m.Text, QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(%2)").arg(PathOf("gone.smc"), kMissing));
  EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
  EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);

  struct Expected {
    const char* name;
    TTileFormat format;
  };
  // In the order of the command line without the missing file, so entry i belongs to child window
  // i.
  const Expected expected[] = {
      {"Παιχνίδι.gb", tfGameBoy}, {"-dot.nes", tfNES}, {"abs.SFC", tfSNES}, {"-dash.sms", tfSMS}};
  ASSERT_EQ(MainForm->MDIChildCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    TChildForm* view = MainForm->MDIChildren(i);
    // The full path, as the Open dialog gives it.
    EXPECT_EQ(view->FileName, PathOf(expected[i].name));
    EXPECT_EQ(test::ShownCaption(view), QString::fromUtf8(expected[i].name));
    EXPECT_EQ(view->TileFormat, expected[i].format);
    // The view must hold the file's bytes unaltered and in full, such as all 0x6010 of "-dot.nes".
    EXPECT_EQ(view->Rom, dir.Read(expected[i].name));
    EXPECT_TRUE(view->OnActivateSet);
  }
  // The last one opened is the one the tool windows serve.
  TChildForm* last = MainForm->MDIChildren(3);
  EXPECT_EQ(MainForm->ActiveMDIChild(), last);
  EXPECT_EQ(Workspace->ActiveView(), last);
  // Compares addresses, not colours: the palette window has to work on the view's own palette, not
  // on an equal copy.
  EXPECT_EQ((&PalForm->Target()->Palette), &last->Palette);
  EXPECT_EQ(MainForm->StatusPanel(2), QStringLiteral("SMS [4BPP]"));
  EXPECT_TRUE(MainForm->WindowMenu->menuAction()->isVisible());
  EXPECT_TRUE(ClipForm->isVisible());
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());  // nothing to save yet
}

TEST_F(CommandLineOpen, OnlyBadFilesLeaveTheNoImageStateWithAMessageEach) {
  // A folder with a file's extension exists on the disk, so it must get a reason of its own
  // instead of the one for a missing file.
  std::filesystem::create_directories(dir.Path() / "folder.gb");
  OpenFromArgv({"gone.gb", "folder.gb", ""});
  ASSERT_EQ(Scripted().Messages.size(), 3u);
  EXPECT_EQ(Scripted().Messages[0].Text,
            QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(%2)").arg(PathOf("gone.gb"), kMissing));
  EXPECT_EQ(Scripted().Messages[1].Text,
            QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(στη θέση του αρχείου υπάρχει φάκελος)")
                .arg(PathOf("folder.gb")));
  // An empty name stays empty, as the Open command gives it.
  EXPECT_EQ(Scripted().Messages[2].Text, QStringLiteral("Πρόβλημα: το αρχείο '' δεν ανοίγει\n(%1)").arg(kMissing));
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_FALSE(MainForm->WindowMenu->menuAction()->isVisible());
  EXPECT_FALSE(PalForm->isVisible());
  EXPECT_FALSE(MainForm->SaveSpdBtn->isEnabled());
  EXPECT_EQ(Workspace->ActiveView(), nullptr);
}

// The views and messages stay at zero, and the windows that come with an image stay hidden.
TEST_F(CommandLineOpen, NoFilesLeavesTheStartUpAsItIs) {
  OpenFromArgv({});
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  EXPECT_FALSE(PalForm->isVisible());
  EXPECT_FALSE(MainForm->WindowMenu->menuAction()->isVisible());
}

TEST_F(CommandLineOpen, WaitsUntilTheMainWindowIsOnTheScreen) {
  const QString path = QString::fromStdString(dir.Write("late.gb", test::RandomBytes(0x8000, 5)));
  // The fixture's main window is already on the screen, so the forms are torn down and created
  // again without show(). The file's path is taken before that.
  TearDown();  // a main window that is created but not shown yet
  // Messages left over would count in Handled() and end the wait below before the file has opened.
  Scripted().Reset();
  CreateForms();
  // Asking for the id creates the native window without showing it, so there is a handle whose
  // exposed state can be checked.
  MainForm->winId();
  ASSERT_NE(MainForm->windowHandle(), nullptr);
  ASSERT_FALSE(MainForm->windowHandle()->isExposed());

  OpenFilesOfCommandLineOnceShown({path});
  // Running the event loop is not enough to open the file; the count must stay 0 until show() puts
  // the window on the screen.
  ProcessEvents();
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
  MainForm->show();
  ASSERT_TRUE(QTest::qWaitFor([] { return Handled() > 0; }));
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  EXPECT_EQ(MainForm->MDIChildren(0)->FileName, path);
  EXPECT_TRUE(Scripted().Messages.empty());
}

// A name that is not UTF-8 opens as itself, with or without a twin that shows
// the same: the view shows U+FFFD in its caption and saves to the same bytes.
TEST_F(CommandLineOpen, ANameThatIsNotUtf8OpensAndSavesAsItself) {
  // The bytes 0xFF and 0xFE never occur in UTF-8, so each shows as U+FFFD. The twin's name is the
  // valid UTF-8 of two such characters, so the two names differ on the disk but look the same.
  const std::string undecodable = "\xff\xfe.gb";
  const std::string twin = "\xef\xbf\xbd\xef\xbf\xbd.gb";  // shown alike: "��.gb"
  for (const bool withTwin : {false, true}) {
    SCOPED_TRACE(withTwin ? "with a twin" : "alone");
    // Starts each round afresh, since the counts of one view and one message below hold only
    // without those of the round before.
    TearDown();
    SetUp();
    const std::vector<uint8_t> bytes = test::RandomBytes(0x8000, 11);
    // Another seed than above, so reading or overwriting the twin by mistake shows in the bytes.
    const std::vector<uint8_t> twinBytes = test::RandomBytes(0x8000, 12);
    const std::string path = dir.Write(undecodable, bytes);
    if (withTwin) dir.Write(twin, twinBytes);
    OpenFromArgv({undecodable, "\xff-gone.gb"});
    ASSERT_EQ(MainForm->MDIChildCount(), 1);
    TChildForm* view = MainForm->MDIChildren(0);
    // Compares the native bytes, because the text shown could not tell the file from its twin.
    EXPECT_EQ(NativeName(view->FileName), path);
    EXPECT_EQ(view->Rom, bytes);
    EXPECT_EQ(test::ShownCaption(view), QStringLiteral("\uFFFD\uFFFD.gb"));
    // The palette's file name is derived from the same bytes with only the extension replaced, not
    // from the text shown.
    EXPECT_EQ(NativeName(view->PaletteFileName), (dir.Path() / "\xff\xfe.VRP").string());
    // The missing one is named as it shows.
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    EXPECT_EQ(Scripted().Messages[0].Text,
              QStringLiteral("Πρόβλημα: το αρχείο '%1\uFFFD-gone.gb' δεν ανοίγει\n(%2)").arg(PathOf(""), kMissing));
    // Changes the one byte at 0x200. The XOR with 0xFF alters it whatever its random value, so a
    // save that wrote nothing cannot pass.
    Workspace->Write(view, 0x200, 0x200 + 1, [&] { view->RomData[0x200] ^= 0xFF; });
    view->Modified = true;
    MainForm->Save1Click();
    EXPECT_FALSE(view->Modified);
    // Reads the file back by its original bytes, which proves that the save went there and not to
    // a name made from the caption.
    EXPECT_EQ(test::ReadFileBytes(path), test::RomBytes(view));
    if (withTwin) {
      EXPECT_EQ(dir.Read(twin), twinBytes);
    } else {
      // Without a twin, a save through the shown text would have created this file, so it must not
      // exist.
      EXPECT_FALSE(std::filesystem::exists(dir.Path() / twin));
    }
  }
}

}  // namespace
}  // namespace vorbelle
