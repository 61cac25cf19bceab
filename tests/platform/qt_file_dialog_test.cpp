// The real program's file dialog: "all files" lists a name without a dot, and
// the dialog belongs to the active window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "image/file_name_ui.h"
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

// A name that is not UTF-8, typed as it shows (with U+FFFD), opens as itself.
// Qt's dialog does not list such a name, only a twin that shows the same;
// beside a twin the program cannot tell which was meant: it says so and
// opens neither.
TEST_F(QtFileDialogForm, ANameThatIsNotUtf8OpensAsItselfAndATwinIsNotGuessed) {
  const std::string undecodable = "\xff\xfe.gb";
  const std::string twin = "\xef\xbf\xbd\xef\xbf\xbd.gb";
  const QString shown = QStringLiteral("\uFFFD\uFFFD.gb");
  for (const bool withTwin : {false, true}) {
    SCOPED_TRACE(withTwin ? "with a twin" : "alone");
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) std::filesystem::remove_all(e.path());
    const std::vector<uint8_t> bytes = test::RandomBytes(0x8000, 6);
    const std::string path = dir.Write(undecodable, bytes);
    if (withTwin) dir.Write(twin, test::RandomBytes(0x8000, 7));
    ASSERT_TRUE(test::Activate(MainForm));
    const int before = MainForm->MDIChildCount();
    QStringList listed;
    QStringList boxes;
    QTimer::singleShot(0, MainForm, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        ADD_FAILURE() << "no file dialog";
        return;
      }
      dialog->setDirectory(QString::fromStdString(dir.Path().string()));  // not the last one visited
      // Qt's file model lists no name it cannot decode: the twin alone shows.
      if (withTwin && !QTest::qWaitFor([&] { return Listed(*dialog).contains(shown); }, 5000))
        ADD_FAILURE() << "the twin is not listed";
      listed = Listed(*dialog);
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) {
        dialog->reject();
        return;
      }
      name->setText(shown);
      QTest::keyClick(name, Qt::Key_Return);
    });
    // The program's own box, when it comes, is read and closed; any other
    // dialog still open is a fault.
    QTimer watch;
    int ticks = 0;
    QObject::connect(&watch, &QTimer::timeout, MainForm, [&] {
      QWidget* open = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(open)) {
        boxes << box->text();
        box->accept();
      } else if (open && ++ticks > 200) {
        ADD_FAILURE() << "a dialog stayed open";
        static_cast<QDialog*>(open)->reject();
      }
    });
    watch.start(50);
    MainForm->Open1Click();
    watch.stop();

    if (withTwin) {
      EXPECT_EQ(listed, QStringList{shown}) << listed.join(u'|').toStdString();
    }
    if (withTwin) {
      EXPECT_EQ(MainForm->MDIChildCount(), before);
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(boxes[0].toStdString(),
                QStringLiteral("Πρόβλημα: στο φάκελο '%1' υπάρχουν 2 αρχεία που φαίνονται με το όνομα '%2', και "
                               "δεν ξεχωρίζει ποιο από αυτά διαλέξατε. Δώστε το όνομά του στη γραμμή εντολών ή "
                               "αλλάξτε το.")
                    .arg(QString::fromStdString(dir.Path().string()), shown)
                    .toStdString());
    } else {
      EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u' ').toStdString();
      ASSERT_EQ(MainForm->MDIChildCount(), before + 1);
      TChildForm* view = MainForm->MDIChildren(before);
      EXPECT_EQ(NativeName(view->FileName), path);
      EXPECT_EQ(view->Rom, bytes);
      // Its file is made anew for the next round: the view goes first.
      view->RequestClose();
      ProcessEvents();
    }
  }
}

}  // namespace
}  // namespace vorbelle
