// Where Qt's Greek catalogue is looked for: beside the program (a build
// tree), then in the installed program's data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/qt_translation_ui.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;

// Compares paths as QString, the type FindQtTranslation takes and returns.
QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Each case lays out a fresh installation tree in its own temporary folder, so a catalogue left by
// one case can't be found in the next.
TEST(FindQtTranslation, BesideTheProgramFirstThenTheInstalledOneElseNone) {
  enum Place { Nowhere, File, Folder };
  enum Found { None, Beside, Installed };
  struct Case {
    const char* what;
    Place beside;
    Place installed;
    Found expected;
  };
  const Case cases[] = {
      {"in both", File, File, Beside},
      {"only beside the program", File, Nowhere, Beside},
      {"only installed", Nowhere, File, Installed},
      {"a folder of that name is no catalogue", Folder, File, Installed},
      {"in neither", Nowhere, Nowhere, None},
      {"folders in both", Folder, Folder, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path bin = dir.Path() / "prefix" / "bin";
    const fs::path data = dir.Path() / "prefix" / "share" / "vorbelle";
    const fs::path besideFile = bin / "translations" / "qtbase_el.qm";
    const fs::path installedFile = data / "translations" / "qtbase_el.qm";
    // The parent folders are made even for Nowhere, so in those cases only the catalogue itself is
    // absent and not the folder that would hold it.
    for (auto [place, file] : {std::pair{c.beside, besideFile}, std::pair{c.installed, installedFile}}) {
      fs::create_directories(file.parent_path());
      if (place == File) std::ofstream(file) << "qm";
      if (place == Folder) fs::create_directories(file);
    }
    const QString want = c.expected == Beside      ? Q(besideFile)
                         : c.expected == Installed ? Q(installedFile)
                                                   : QString();
    // Only the bin folder is passed in, so the installed catalogue has to be reached from it: from
    // prefix/bin to prefix/share/vorbelle/translations. An empty string means neither place holds
    // a regular file.
    EXPECT_EQ(FindQtTranslation(Q(bin)), want);
  }
}

// Three ways to fail, each answered with false: an empty path, which is what a search without a
// result returns, a path with no file, and a file whose content isn't a catalogue.
TEST(InstallQtGreek, ACatalogueThatCannotBeLoadedIsRefused) {
  test::TempDir dir;
  std::ofstream(dir.Path() / "qtbase_el.qm") << "not a catalogue";
  EXPECT_FALSE(InstallQtGreek(QString()));
  EXPECT_FALSE(InstallQtGreek(Q(dir.Path() / "missing.qm")));
  EXPECT_FALSE(InstallQtGreek(Q(dir.Path() / "qtbase_el.qm")));
}

}  // namespace
}  // namespace vorbelle
