// Where the help file is looked for: the start folder, then the installed
// program's data folder.

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "shell/help_file_ui.h"
#include "shell/main_form.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;

// Checks the choice of vrb.hlp first through the path functions and then through a running main
// window. The function tests build a start folder and a prefix with bin and share/vorbelle in a
// temporary folder, and place a file, a folder or nothing in each. The window test restarts the
// form, because the path is chosen when the main window is created and later passed on with the
// help request.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

TEST(InstalledDataFolder, IsShareVorbelleBesideTheProgramsFolder) {
  EXPECT_EQ(InstalledDataFolder(QStringLiteral("/opt/tools/bin")),
            QStringLiteral("/opt/tools/share/vorbelle"));
  EXPECT_EQ(InstalledDataFolder(QStringLiteral("/usr/bin")), QStringLiteral("/usr/share/vorbelle"));
}

TEST(FindHelpFile, StartFolderFirstThenTheInstalledOneElseTheStartFoldersName) {
  enum Place { Nowhere, File, Folder };
  struct Case {
    const char* what;
    Place start;
    Place installed;
    bool expectInstalled;
  };
  // With no regular file in either place the start folder's path is still returned, not an empty
  // string, so a caller has a name to show. A folder named vrb.hlp counts as absent.
  const Case cases[] = {
      {"in both", File, File, false},
      {"only in the start folder", File, Nowhere, false},
      {"only installed", Nowhere, File, true},
      {"a folder named vrb.hlp is no help file", Folder, File, true},
      {"in neither", Nowhere, Nowhere, false},
      {"folders in both", Folder, Folder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path start = dir.Path() / "work";
    const fs::path bin = dir.Path() / "prefix" / "bin";
    const fs::path data = dir.Path() / "prefix" / "share" / "vorbelle";
    fs::create_directories(start);
    fs::create_directories(bin);
    fs::create_directories(data);
    for (auto [place, folder] : {std::pair{c.start, start}, std::pair{c.installed, data}}) {
      if (place == File) std::ofstream(folder / "vrb.hlp") << "<p>";
      if (place == Folder) fs::create_directories(folder / "vrb.hlp");
    }
    const QString found = FindHelpFile(Q(start), Q(bin));
    EXPECT_EQ(found, Q((c.expectInstalled ? data : start) / "vrb.hlp"));
  }
}

class HelpFileOfTheMainWindow : public test::FormsTest {};

TEST_F(HelpFileOfTheMainWindow, TakesTheStartFoldersFileWhenItHasOne) {
  dir.Write("vrb.hlp", {'<'});
  const QString startFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(PathOf("")));
  TearDown();  // a new main window, started in the folder with the help file
  SetUp();
  // Put back before the checks: a path worked out again at the menu command would now miss the
  // file, so the test shows that the stored one is used.
  QDir::setCurrent(startFolder);
  EXPECT_EQ(MainForm->HelpFile, PathOf("vrb.hlp"));
  MainForm->Contents1->trigger();
  ASSERT_EQ(test::Scripted().HelpRequests.size(), 1u);
  EXPECT_EQ(test::Scripted().HelpRequests[0].File, PathOf("vrb.hlp"));
  EXPECT_EQ(test::Scripted().HelpRequests[0].Context, 3002);
}

}  // namespace
}  // namespace vorbelle
