// The real program's file dialog: "all files" lists a name without a dot, and
// the dialog belongs to the active window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include "platform/qt_platform.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;

QStringList Listed(const QFileDialog& dialog) {
  QStringList names;
  const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  if (!list || !list->model()) return names;
  const QModelIndex root = list->rootIndex();
  for (int r = 0; r < list->model()->rowCount(root); ++r)
    names << list->model()->index(r, 0, root).data().toString();
  return names;
}

class QtFileDialogForm : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    previous_ = InstallPlatform(&qt_);
    folder_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path().string()));  // the dialog opens here
  }
  void TearDown() override {
    QDir::setCurrent(folder_);
    InstallPlatform(previous_);
    FormsTest::TearDown();
  }

 private:
  QtPlatform qt_;
  Platform* previous_ = nullptr;
  QString folder_;
};

TEST_F(QtFileDialogForm, OpenListsAndOpensAFileWithoutADot) {
  dir.Write("readme", test::RandomBytes(0x1000, 3));
  dir.Write("game.gb", test::RandomBytes(0x8000, 4));
  ASSERT_TRUE(test::Activate(MainForm));

  QStringList listed;
  QWidget* owner = nullptr;
  QString filter;
  QTimer::singleShot(0, MainForm, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    owner = dialog->parentWidget();
    filter = dialog->selectedNameFilter();
    // The folder is read in the background; wait until both files could show.
    QTest::qWaitFor([&] { return Listed(*dialog).size() >= 2; }, 5000);
    listed = Listed(*dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
      dialog->reject();
      return;
    }
    name->setText(QStringLiteral("readme"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Only a fault leaves the dialog open this long.
  QTimer::singleShot(10000, MainForm, [] {
    if (QWidget* open = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "the dialog stayed open";
      static_cast<QDialog*>(open)->reject();
    }
  });
  MainForm->Open1Click();

  EXPECT_EQ(owner, MainForm);
  EXPECT_TRUE(filter.startsWith(QStringLiteral("Όλα τα αρχεία")));
  EXPECT_TRUE(listed.contains(QStringLiteral("readme"))) << listed.join(u' ').toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("game.gb"))) << listed.join(u' ').toStdString();
  ASSERT_EQ(MainForm->MDIChildCount(), 1);
  const TChildForm* view = MainForm->MDIChildren(0);
  EXPECT_EQ(view->FileName, PathOf("readme"));
  EXPECT_EQ(view->TileFormat, tf1bpp);
}

// A name typed without an extension takes the one of the file type chosen.
TEST_F(QtFileDialogForm, APictureSavedUnderThePngTypeGetsItsExtension) {
  TChildForm* view = Open("tiles.gb", test::RandomBytes(0x8000, 5));
  ASSERT_NE(view, nullptr);
  view->SelLeft = view->SelTop = 0;
  view->SelRight = view->SelBottom = 1;
  view->SelShown = true;
  for (const auto& [type, expected] : {std::pair{0, "block.BMP"}, {1, "block.PNG"}}) {
    SCOPED_TRACE(expected);
    QTimer::singleShot(0, MainForm, [&, type = type] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        ADD_FAILURE() << "no file dialog";
        return;
      }
      dialog->selectNameFilter(dialog->nameFilters().value(type));
      emit dialog->filterSelected(dialog->selectedNameFilter());  // as a choice in its list does
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) {
        dialog->reject();
        return;
      }
      name->setText(PathOf("block"));
      QTest::keyClick(name, Qt::Key_Return);
    });
    // A wrong extension names the file of the first round, and the dialog
    // asks whether to replace it: only a fault leaves a box open this long.
    QTimer::singleShot(5000, MainForm, [] {
      while (QWidget* open = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a dialog stayed open";
        static_cast<QDialog*>(open)->reject();
      }
    });
    view->ExportBitmap1->trigger();
    EXPECT_TRUE(QFileInfo::exists(PathOf(expected)));
    EXPECT_EQ(MainForm->SavePictureDialog.FileName, PathOf(expected));
  }
}

}  // namespace
}  // namespace vorbelle
