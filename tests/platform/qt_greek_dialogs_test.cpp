// Qt's own texts in the dialogs the platform layer shows are Greek: a walk
// through the open and save dialogs (with the save's replace question), the
// colour dialog and message boxes finds no English word among what a user
// can read there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/file_filter.h"
#include "platform/platform.h"
#include "platform/qt_platform.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"

namespace vorbelle {
namespace {

// A text a user can read, and the widget it showed in.
struct Shown {
  QString where;
  QString text;
};

// Where a right click on w lands: on the first row of a list, whose items
// have menus of their own, else in the middle.
QPoint RightClickPoint(QWidget* w) {
  if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
      view && view->viewport() == w && view->model()) {
    const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
    if (first.isValid()) return view->visualRect(first).center();
  }
  return w->rect().center();
}

// The items of the context menu a right click on w opens (none when it opens
// none).
QStringList ContextMenuOf(QWidget* w) {
  QStringList items;
  // Runs inside the loop of a menu that blocks, or just after one that pops up.
  QTimer::singleShot(0, w, [&items] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (const QAction* action : menu->actions())
      if (action->isVisible() && !action->isSeparator()) items << action->text();
    menu->close();
  });
  const QPoint at = RightClickPoint(w);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &event);
  QApplication::processEvents();
  return items;
}

// Everything readable in a window: its title; the texts, tool tips and
// context menus of its visible widgets; the items of its combo boxes; the
// labels of its headers and the rows of its lists.
QList<Shown> ReadWindow(QWidget* window) {
  QList<Shown> shown;
  const auto add = [&shown](const QWidget* w, const QString& text, const char* how = "") {
    if (!text.trimmed().isEmpty())
      shown.push_back({QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() +
                           QString::fromLatin1(how),
                       text});
  };
  add(window, window->windowTitle());
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    add(w, w->toolTip());
    if (const auto* button = qobject_cast<QAbstractButton*>(w)) add(w, button->text());
    if (const auto* label = qobject_cast<QLabel*>(w)) add(w, label->text());
    if (const auto* group = qobject_cast<QGroupBox*>(w)) add(w, group->title());
    if (const auto* edit = qobject_cast<QLineEdit*>(w)) add(w, edit->placeholderText());
    if (const auto* combo = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < combo->count(); ++i) add(w, combo->itemText(i));
    if (const auto* header = qobject_cast<QHeaderView*>(w)) {
      for (int s = 0; s < header->count(); ++s)
        if (!header->isSectionHidden(s))
          add(w, header->model()->headerData(s, header->orientation()).toString());
    } else if (const auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
      const QAbstractItemModel* model = view->model();
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < model->rowCount(root); ++r)
        for (int c = 0; c < model->columnCount(root); ++c)
          add(w, model->index(r, c, root).data().toString());
    }
    for (const QString& item : ContextMenuOf(w)) add(w, item, " (context menu)");
  }
  return shown;
}

// The words in Latin letters of a text, without the marks of mnemonics and
// without a menu item's shortcut (after the tab): Greek keyboards print the
// names of their keys, "Ctrl", "Del", in Latin letters.
QStringList LatinWords(const QString& text) {
  const QString words = text.section(u'\t', 0, 0).remove(u'&');
  QStringList found;
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]+"));
  for (const QRegularExpressionMatch& m : latin.globalMatch(words)) found << m.captured();
  return found;
}

// The texts that show a word in Latin letters outside the allowed ones, one
// a line; texts the program gives Qt itself (titles, file types, messages)
// are the program's and stay as they are.
std::string English(const QList<Shown>& shown, const QSet<QString>& own,
                    const QSet<QString>& allowed) {
  QStringList english;
  for (const Shown& s : shown) {
    if (own.contains(s.text)) continue;
    for (const QString& word : LatinWords(s.text))
      if (!allowed.contains(word)) {
        english << s.where + QStringLiteral(": ") + s.text;
        break;
      }
  }
  return english.join(u'\n').toStdString();
}

bool Shows(const QList<Shown>& shown, const QString& text) {
  return std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.text == text; });
}

class QtGreekDialogs : public test::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    previous_ = InstallPlatform(&qt_);
    folder_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.Path().string()));  // the file dialogs open here
    dir.Write("image.gb", test::RandomBytes(0x8000, 7));
    dir.Write("notes.txt", {'t', 'i', 'l', 'e', 's', '\n'});
    QDir(PathOf("")).mkdir(QStringLiteral("pictures"));
    // Words that a Greek window shows in Latin letters: names of files and
    // folders on the disk; the units of sizes; the standard OK button, which
    // says OK as the program's own About box does; the name of the colour
    // notation the colour dialog writes; and the system that the shared MIME
    // database names the type of "image.gb" after.
    for (const QString& name : {QDir::currentPath(), QDir::homePath(), QStringLiteral("image.gb notes.txt pictures")})
      for (const QString& word : LatinWords(name)) allowed_.insert(word);
    for (const char* word : {"byte", "KiB", "MiB", "OK", "HTML", "Game", "Boy", "ROM"})
      allowed_.insert(QString::fromLatin1(word));
  }
  void TearDown() override {
    QDir::setCurrent(folder_);
    InstallPlatform(previous_);
    FormsTest::TearDown();
  }

  // Runs the platform's dialog, reads the modal window it opens (and, with
  // `more`, whatever `more` opens from it), then leaves it.
  QList<Shown> Walk(const std::function<void()>& run,
                    const std::function<void(QWidget&, QList<Shown>&)>& more = {}) {
    QList<Shown> shown;
    QTimer::singleShot(0, MainForm, [&] {
      QWidget* window = QApplication::activeModalWidget();
      if (!window) {
        ADD_FAILURE() << "no dialog opened";
        return;
      }
      if (auto* files = qobject_cast<QFileDialog*>(window)) WaitForTheFolder(*files);
      shown = ReadWindow(window);
      if (more) more(*window, shown);
      QTest::keyClick(window, Qt::Key_Escape);
    });
    // Only a fault leaves a dialog open this long.
    QTimer::singleShot(15000, MainForm, [] {
      while (QWidget* open = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a dialog stayed open";
        static_cast<QDialog*>(open)->reject();
      }
    });
    run();
    return shown;
  }

  // Shows the test's folder (a dialog without a file name opens in the one
  // it saw last), which the dialog reads, and then what it shows of each
  // file, in the background.
  static void WaitForTheFolder(QFileDialog& dialog) {
    dialog.setDirectory(QDir::currentPath());
    const auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    const bool read = QTest::qWaitFor([list] {
      const QAbstractItemModel* model = list->model();
      const QModelIndex root = list->rootIndex();
      if (model->rowCount(root) < 3) return false;
      for (int r = 0; r < model->rowCount(root); ++r)
        if (model->index(r, 2, root).data().toString().isEmpty()) return false;  // its type
      return true;
    }, 5000);
    EXPECT_TRUE(read) << "the folder's files did not show";
  }

  static QSet<QString> OwnTextsOf(const FileDialog& d) {
    QSet<QString> own{d.Title};
    for (const QString& filter : QtNameFilters(d.Filter)) own.insert(filter);
    return own;
  }

  QtPlatform qt_;
  QSet<QString> allowed_;

 private:
  Platform* previous_ = nullptr;
  QString folder_;
};

TEST_F(QtGreekDialogs, TheOpenDialogShowsNoEnglish) {
  FileDialog d = MainForm->OpenROMDialog;
  const QList<Shown> shown = Walk([&] { qt_.RunFileDialog(d); });
  EXPECT_TRUE(Shows(shown, QStringLiteral("Άκυρο")));
  EXPECT_EQ(English(shown, OwnTextsOf(d), allowed_), "");
}

// Also the question Qt asks before it lets a save replace a file.
TEST_F(QtGreekDialogs, TheSaveDialogAndItsReplaceQuestionShowNoEnglish) {
  FileDialog d = MainForm->SaveROMDialog;
  QList<Shown> question;
  const QList<Shown> shown = Walk([&] { qt_.RunFileDialog(d); }, [&](QWidget& dialog, QList<Shown>&) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("image.gb"));
    QTimer::singleShot(0, MainForm, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == &dialog) return;  // no question: the test below says so
      question = ReadWindow(box);
      QTest::keyClick(box, Qt::Key_Escape);  // No: the dialog stays
    });
    QTest::keyClick(name, Qt::Key_Return);
  });
  EXPECT_TRUE(Shows(shown, QStringLiteral("Άκυρο")));
  EXPECT_EQ(English(shown, OwnTextsOf(d), allowed_), "");
  ASSERT_FALSE(question.isEmpty()) << "no question before replacing image.gb";
  EXPECT_EQ(English(question, {d.Title}, allowed_), "");
}

TEST_F(QtGreekDialogs, TheColourDialogShowsNoEnglish) {
  TColorDialog d;
  const QList<Shown> shown = Walk([&] { qt_.RunColorDialog(d); });
  EXPECT_TRUE(Shows(shown, QStringLiteral("Άκυρο")));
  EXPECT_EQ(English(shown, {}, allowed_), "");
}

TEST_F(QtGreekDialogs, MessageBoxesShowNoEnglish) {
  const QString text = QStringLiteral("Να αποθηκευτούν οι αλλαγές;");
  const std::pair<unsigned, const char*> boxes[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION, "Άκυρο"},
      {MB_OK | MB_ICONERROR, "OK"},
  };
  for (const auto& [flags, button] : boxes) {
    SCOPED_TRACE(button);
    const QList<Shown> shown =
        Walk([&, flags = flags] { qt_.MessageBox(text, QStringLiteral("Vorbelle"), flags); });
    EXPECT_TRUE(Shows(shown, QString::fromUtf8(button)));
    EXPECT_EQ(English(shown, {text, QStringLiteral("Vorbelle")}, allowed_), "");
  }
}

}  // namespace
}  // namespace vorbelle
