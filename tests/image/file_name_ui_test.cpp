// File names are bytes: a QString made of a name gives the same bytes back,
// shows U+FFFD where the bytes are not UTF-8, and a name chosen in a dialog
// leads back to the folder's own bytes.

#include "image/file_name_ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;

const std::string kUndecodable = "\xff\xfe.gb";
const std::string kTwin = "\xef\xbf\xbd\xef\xbf\xbd.gb";  // "��.gb", which Qt shows the first as

TEST(NameFromNative, GivesTheSameBytesBackAndTellsEveryTwoNamesApart) {
  const std::vector<std::string> names = {
      "", "game.gb", "Παιχνίδι.gb", "/roms/😀.nes", kUndecodable, kTwin,
      "\xed\xa0\x80.gb",       // a surrogate written as UTF-8
      "\xc0\xaf.gb",           // an overlong '/'
      "\xf4\x90\x80\x80.gb",   // past U+10FFFF
      "a\x80" "b\xe2\x82",     // a stray continuation byte, a cut sequence
      "\xf0\x9f\x98\x80\xff",  // a character beyond U+FFFF, then a byte that is none
  };
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    const QString name = NameFromNative(names[i]);
    EXPECT_EQ(NativeName(name), names[i]);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(name, NameFromNative(names[j])) << j;
  }
  // Text the user typed is written as UTF-8.
  EXPECT_EQ(NativeName(QStringLiteral("Νέο.gb")), "Νέο.gb");
}

TEST(ShownName, ShowsEveryByteThatIsNotUtf8AsTheReplacementCharacter) {
  const QString twin = QStringLiteral("\uFFFD\uFFFD.gb");
  EXPECT_EQ(ShownName(NameFromNative(kUndecodable)), twin);
  EXPECT_EQ(ShownName(NameFromNative(kTwin)), twin);
  EXPECT_EQ(ShownName(NameFromNative("a\x80" "b")), QStringLiteral("a\uFFFDb"));
  EXPECT_EQ(ShownName(NameFromNative("/roms/😀.nes")), QStringLiteral("/roms/😀.nes"));
}

TEST(FileNameRules, KeepTheBytesOfANameThatIsNotUtf8) {
  const QString path = NameFromNative("/roms/\xff\xfe.gb");
  EXPECT_EQ(NativeName(NamePartOf(path)), kUndecodable);
  EXPECT_EQ(ExtensionPartOf(path), QStringLiteral(".gb"));
  EXPECT_EQ(NativeName(WithExtensionOf(path, QStringLiteral(".VRP"))), "/roms/\xff\xfe.VRP");
  EXPECT_EQ(NativeName(ExtensionPartOf(NameFromNative("/roms/game.\xff"))), ".\xff");
}

// The dialog shows both names as "��.gb": each alone is found again; the two
// together cannot be told apart, and nothing is guessed.
TEST(NameOfChosenFile, FindsTheFolderEntryTheDialogShowedOrSaysItCannot) {
  test::TempDir dir;
  const std::string folder = dir.Path().string();
  const QString shown = QString::fromStdString(folder) + QStringLiteral("/\uFFFD\uFFFD.gb");
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string chosen;  // "" when the dialog's choice cannot be told
    int alike;
  };
  const Case cases[] = {
      {"the name that is not UTF-8, alone", {kUndecodable}, kUndecodable, 0},
      {"its twin alone", {kTwin}, kTwin, 0},
      {"a new name typed so", {}, kTwin, 0},
      {"both", {kUndecodable, kTwin}, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
    for (const std::string& f : c.files) dir.Write(f, {1});
    const ChosenName chosen = NameOfChosenFile(shown);
    EXPECT_EQ(chosen.Alike, c.alike);
    if (c.chosen.empty()) {
      EXPECT_TRUE(chosen.Name.isEmpty());
      EXPECT_EQ(NativeName(chosen.Folder), folder);
    } else {
      EXPECT_EQ(NativeName(chosen.Name), folder + "/" + c.chosen);
    }
  }
  // A folder of such a name on the way, and a plain name, relative.
  for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
  fs::create_directories(dir.Path() / "\xff" / "sub");
  dir.Write("\xff/sub/game.gb", {1});
  EXPECT_EQ(NativeName(NameOfChosenFile(QString::fromStdString(folder) + QStringLiteral("/\uFFFD/sub/game.gb")).Name),
            folder + "/\xff/sub/game.gb");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder)));
  EXPECT_EQ(NativeName(NameOfChosenFile(QStringLiteral("\uFFFD/sub/game.gb")).Name), "\xff/sub/game.gb");
  EXPECT_EQ(NativeName(NameOfChosenFile(QStringLiteral("plain.gb")).Name), "plain.gb");
  QDir::setCurrent(before);
}

}  // namespace
}  // namespace vorbelle
