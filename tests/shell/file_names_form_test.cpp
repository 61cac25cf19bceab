// A file name that is not UTF-8 goes from a dialog to the file system as the
// bytes it is: opened, saved, saved as, its palette and its pictures written
// beside it, while a twin that shows the same name is never touched.

#include <gtest/gtest.h>

#include <filesystem>

#include "image/file_name_ui.h"
#include "image/file_test_support.h"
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

class FileNamesForm : public FormsTest {
 protected:
  // The name of a file of the folder, as a dialog hands it over.
  QString Chosen(const std::string& name) const { return NameFromNative((dir.Path() / name).string()); }
  std::string At(const std::string& name) const { return (dir.Path() / name).string(); }
};

TEST_F(FileNamesForm, EveryCommandWritesTheBytesOfTheNameItWasGiven) {
  const std::string undecodable = "\xff\xfe.gb";
  const std::string twin = "\xef\xbf\xbd\xef\xbf\xbd.gb";
  const Bytes bytes = test::RandomBytes(0x8000, 1);
  const Bytes twinBytes = test::RandomBytes(0x8000, 2);
  dir.Write(undecodable, bytes);
  dir.Write(twin, twinBytes);
  dir.Write("\xef\xbf\xbd\xef\xbf\xbd.VRP", {'V', 'R', 'P', 0, 1, 2, 3});  // the twin's palette

  Scripted().FileAnswers.push_back(Chosen(undecodable));
  MainForm->Open1Click();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  TChildForm* view = MainForm->MDIChildren(0);
  EXPECT_EQ(view->Rom, bytes);
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("\uFFFD\uFFFD.gb"));
  EXPECT_EQ(view->Palette, DefaultPalette);  // not the twin's palette
  EXPECT_TRUE(Scripted().Messages.empty());

  // The palette goes beside it under its own bytes.
  view->Save1->trigger();
  EXPECT_TRUE(fs::exists(At("\xff\xfe.VRP")));
  // So does a picture.
  view->SelLeft = view->SelTop = 0;
  view->SelRight = view->SelBottom = 1;
  view->SelShown = true;
  Scripted().FileAnswers.push_back(Chosen("\xff.bmp"));
  view->ExportBitmap1->trigger();
  EXPECT_TRUE(fs::exists(At("\xff.bmp")));
  EXPECT_FALSE(fs::exists(At("\xef\xbf\xbd.bmp")));

  // Save as a new name of the same kind: the file is made under those bytes,
  // and the caption shows it as it can.
  Workspace->Write(view, 0x300, 0x300 + 1, [&] { view->RomData[0x300] ^= 0xFF; });
  view->Modified = true;
  Scripted().FileAnswers.push_back(Chosen("copy\xfe.gb"));
  MainForm->SaveAs1Click();
  EXPECT_TRUE(Scripted().Messages.empty());
  EXPECT_EQ(NativeName(view->FileName), At("copy\xfe.gb"));
  EXPECT_EQ(test::ShownCaption(view), QStringLiteral("copy\uFFFD.gb"));
  EXPECT_EQ(test::ReadFileBytes(At("copy\xfe.gb")), test::RomBytes(view));
  EXPECT_EQ(test::ReadFileBytes(At(undecodable)), bytes);
  EXPECT_EQ(test::ReadFileBytes(At(twin)), twinBytes);
  EXPECT_EQ(test::ReadFileBytes(At("\xef\xbf\xbd\xef\xbf\xbd.VRP")), (Bytes{'V', 'R', 'P', 0, 1, 2, 3}));
  EXPECT_EQ(test::Entries(dir.Path()).size(), 6u);
}

// A failure names the file as it shows, the reason after it.
TEST_F(FileNamesForm, AMessageShowsTheNameWithReplacementCharacters) {
  Scripted().FileAnswers.push_back(Chosen("\xff\xfe-gone.gb"));
  MainForm->Open1Click();
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  EXPECT_EQ(Scripted().Messages[0].Text,
            QStringLiteral("Πρόβλημα: το αρχείο '%1\uFFFD\uFFFD-gone.gb' δεν ανοίγει\n(το αρχείο ή ο φάκελός του δεν υπάρχει)")
                .arg(PathOf("")));
}

}  // namespace
}  // namespace vorbelle
