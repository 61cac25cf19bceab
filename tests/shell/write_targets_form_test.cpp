// No command writes over a file the program holds open: a palette save, a
// picture export or a Save as whose target is an open image's file, by any
// name, is refused with a message that names both, and nothing is written.

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <functional>
#include <map>

#include "palette/palette_file.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using test::FormsTest;
using test::Scripted;
using Bytes = std::vector<uint8_t>;

// Bytes that a palette file reader would take: a VRP file of 16 colours.
Bytes VrpLooking() {
  Bytes b = WriteVrpFile(DefaultPalette, pfRGB, 16);
  for (size_t i = 4; i < b.size(); ++i) b[i] = uint8_t(i * 37);
  b.resize(0x4000, 0x11);
  return b;
}

class WriteTargetsForm : public FormsTest {
 protected:
  static void SelectAll(TChildForm* view) {
    view->SelLeft = view->SelTop = 0;
    view->SelRight = view->SelBottom = 1;
    view->SelShown = true;
  }
};

// A palette file that is the image itself is no palette: the view opens with
// the default palette and no word about a malformed palette.
TEST_F(WriteTargetsForm, AnImageIsNotReadAsItsOwnPalette) {
  struct Case {
    const char* what;
    std::string image;
    std::function<void(const fs::path&)> prepare;
  };
  const Case cases[] = {
      {"an image named .VRP", "level.VRP", [](const fs::path&) {}},
      {"a link named as its palette", "game.gb",
       [](const fs::path& d) { fs::create_symlink("game.gb", d / "game.VRP"); }},
      {"a hard link named so", "game.gb",
       [](const fs::path& d) { fs::create_hard_link(d / "game.gb", d / "game.VRP"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
    dir.Write(c.image, VrpLooking());
    c.prepare(dir.Path());
    TChildForm* view = OpenPath(PathOf(c.image));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Scripted().Messages.empty());
    EXPECT_EQ(view->PaletteCount, 256);
    EXPECT_EQ(view->Palette, DefaultPalette);
  }
}

TEST_F(WriteTargetsForm, EveryWriteOntoAnOpenImagesFileIsRefusedAndWritesNothing) {
  enum Act { Export, SavePalette, SavePaletteAs, SaveAs };
  struct Case {
    const char* what;
    std::string image;  // opened first
    std::string other;  // opened next, and active then; "" for none
    std::function<void(const fs::path&)> prepare;
    Act act;
    std::string target;  // as the dialog answers, or the palette's name; relative to the folder
    std::string held;    // the open file the message names
  };
  const auto none = [](const fs::path&) {};
  const auto link = [](const fs::path& d) { fs::create_symlink("game.gb", d / "game.VRP"); };
  const auto hardLink = [](const fs::path& d) { fs::create_hard_link(d / "game.gb", d / "game.VRP"); };
  const auto sub = [](const fs::path& d) { fs::create_directory(d / "sub"); };
  const Case cases[] = {
      {"palette save of an image named .VRP", "level.VRP", "", none, SavePalette, "level.VRP", "level.VRP"},
      {"palette save onto a link to the image", "game.gb", "", link, SavePalette, "game.VRP", "game.gb"},
      {"palette save onto a hard link of the image", "game.gb", "", hardLink, SavePalette, "game.VRP", "game.gb"},
      {"palette save as onto another open image", "game.gb", "other.gb", none, SavePaletteAs, "game.gb", "game.gb"},
      {"export onto the image by its full name", "tiles.bmp", "", none, Export, "tiles.bmp", "tiles.bmp"},
      {"export onto ./ the image", "tiles.bmp", "", none, Export, "./tiles.bmp", "tiles.bmp"},
      {"export onto sub/../ the image", "tiles.bmp", "", sub, Export, "sub/../tiles.bmp", "tiles.bmp"},
      {"export onto a link to another open image", "game.gb", "other.gb", link, Export, "game.VRP", "game.gb"},
      {"save as onto another open view's file", "game.gb", "other.gb", none, SaveAs, "game.gb", "game.gb"},
      {"save as onto a hard link of another view's file", "game.gb", "other.gb", hardLink, SaveAs, "game.VRP",
       "game.gb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
    dir.Write(c.image, test::RandomBytes(0x4000, 1));
    if (!c.other.empty()) dir.Write(c.other, test::RandomBytes(0x4000, 2));
    c.prepare(dir.Path());
    TChildForm* view = OpenPath(PathOf(c.image));
    ASSERT_NE(view, nullptr);
    if (!c.other.empty()) view = OpenPath(PathOf(c.other));
    ASSERT_NE(view, nullptr);
    const bool relative = c.target.starts_with('.') || c.target.starts_with("sub");
    const QString target = relative ? QString::fromStdString(c.target) : PathOf(c.target);
    const QString folder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(PathOf("")));  // relative names are the folder's
    const auto before = test::FolderSnapshot(dir.Path());
    switch (c.act) {
      case Export:
        SelectAll(view);
        Scripted().FileAnswers.push_back(target);
        view->ExportBitmap1->trigger();
        break;
      case SavePalette: view->Save1->trigger(); break;
      case SavePaletteAs:
        Scripted().FileAnswers.push_back(target);
        view->SaveAs1->trigger();
        break;
      case SaveAs:
        Scripted().FileAnswers.push_back(target);
        MainForm->SaveAs1Click();
        break;
    }
    QDir::setCurrent(folder);

    EXPECT_TRUE(test::FolderSnapshot(dir.Path()) == before) << "something was written";
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    const auto& m = Scripted().Messages.back();
    QString expected;
    switch (c.act) {
      case Export: expected = QStringLiteral("Πρόβλημα: τα γραφικά δεν αποθηκεύτηκαν στο αρχείο '%1'"); break;
      case SavePalette:
      case SavePaletteAs: expected = QStringLiteral("Πρόβλημα: η παλέτα δεν αποθηκεύτηκε στο αρχείο '%1'"); break;
      case SaveAs:
        expected = QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. Το αρχείο στο δίσκο έμεινε όπως ήταν.");
        break;
    }
    expected = expected.arg(target) +
               QStringLiteral("\n(είναι το ίδιο αρχείο με το '%1', που είναι ανοιχτό)").arg(PathOf(c.held));
    EXPECT_EQ(m.Text.toStdString(), expected.toStdString());
    EXPECT_EQ(m.Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(m.Flags, MB_OK | MB_ICONERROR);
    // Nothing was saved: a view keeps its name and its state.
    if (c.act == SaveAs) {
      EXPECT_EQ(view->FileName, PathOf(c.other));
      // (the header fix the save began with is an edit: the mark shows it)
      EXPECT_EQ(test::ShownCaption(view), QString::fromStdString(c.other) + (view->Modified ? "*" : ""));
    }
  }
}

// The image's own file, by any of its names, is its own save's to write; so
// is a file that another view of the same image holds.
TEST_F(WriteTargetsForm, AnImageSavesOntoItsOwnFileByAnyName) {
  const std::string path = dir.Write("game.gb", test::RandomBytes(0x4000, 3));
  fs::create_hard_link(path, dir.Path() / "second.gb");
  TChildForm* first = Open("game.gb", test::RandomBytes(0x4000, 3));
  TChildForm* twice = OpenPath(PathOf("game.gb"));
  ASSERT_TRUE(first && twice);
  Workspace->Write(twice, 0x200, 0x200 + 1, [&] { twice->RomData[0x200] ^= 0xFF; });
  twice->Modified = true;
  Scripted().FileAnswers.push_back(PathOf("second.gb"));
  MainForm->SaveAs1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_FALSE(twice->Modified);
  EXPECT_EQ(twice->FileName, PathOf("second.gb"));
  EXPECT_EQ(test::ReadFileBytes(path), test::RomBytes(twice));
  MainForm->Save1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
}

}  // namespace
}  // namespace vorbelle
