// How the palette window, the tile editor and the arranger sit among the other
// windows: tool windows of the main window with no close box, dialogs and
// message boxes above them, new views where they do not hide them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <memory>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/qt_platform.h"
#include "shell/about_form.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/goto_form.h"

namespace vorbelle {
namespace {

using test::Activate;
using test::FormsTest;

std::vector<QWidget*> ToolWindows() { return {PalForm, EditForm, ClipForm}; }

class ToolWindowsForm : public FormsTest {
 protected:
  TChildForm* OpenOne(const std::string& name) {
    TChildForm* view = Open(name, test::RandomBytes(0x4000, 9));
    EXPECT_NE(view, nullptr);
    return view;
  }
  // A window's outline on the screen.
  static QRect OnScreen(const QWidget* window) {
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
  }
};

TEST_F(ToolWindowsForm, ToolWindowsOfTheMainWindowAboveItOnly) {
  ASSERT_NE(OpenOne("tools.bin"), nullptr);
  for (QWidget* w : ToolWindows()) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    ASSERT_TRUE(w->isVisible());
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    // Stay-on-top would lift it over every program and over our own dialogs.
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    // A caption, and no close box asked of the window manager.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    // The window system keeps it above the main window it belongs to.
    EXPECT_EQ(w->parentWidget(), MainForm);
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), MainForm->windowHandle());
  }
}

TEST_F(ToolWindowsForm, AToolWindowClosedByTheWindowManagerComesBackWithTheNextView) {
  TChildForm* first = OpenOne("first.bin");
  TChildForm* second = OpenOne("second.bin");
  ASSERT_TRUE(first && second);
  for (QWidget* w : ToolWindows()) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    // What a window manager's close box does: a close request to the window.
    w->windowHandle()->close();
    ProcessEvents();
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(Activate(MainForm));
    TChildForm* other = Workspace->ActiveView() == first ? second : first;
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
    ASSERT_EQ(Workspace->ActiveView(), other);
    EXPECT_TRUE(w->isVisible());
    // Back where it was, and the view keeps the keyboard.
    EXPECT_EQ(QApplication::activeWindow(), MainForm);
  }
  // Once every image is closed they stay hidden.
  for (TChildForm* v : {first, second}) v->RequestClose();
  ProcessEvents();
  for (QWidget* w : ToolWindows()) EXPECT_FALSE(w->isVisible());
}

// With one image open there is no other view to switch to: a press on the
// view is how the user goes back to it.
TEST_F(ToolWindowsForm, AToolWindowClosedByTheWindowManagerComesBackAtAPressOnTheOnlyView) {
  TChildForm* view = OpenOne("only.bin");
  ASSERT_NE(view, nullptr);
  for (QWidget* closed : ToolWindows()) {
    SCOPED_TRACE(closed->windowTitle().toStdString());
    closed->windowHandle()->close();
    ProcessEvents();
    ASSERT_FALSE(closed->isVisible());
    ASSERT_TRUE(Activate(MainForm));
    // The second tile of the page, so the editor shows what was pressed on.
    const QPoint secondTile(view->CellWidth * 3 / 2, view->CellHeight / 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, secondTile);
    ProcessEvents();
    EXPECT_TRUE(closed->isVisible());
    EXPECT_EQ(view->CurrentTile, std::optional<int32_t>(view->Offset + view->BytesPerTile));
    EXPECT_EQ(EditForm->TileOffset, view->Offset + view->BytesPerTile);
    // The keyboard stays with the view.
    EXPECT_EQ(QApplication::activeWindow(), MainForm);
    EXPECT_EQ(Workspace->ActiveView(), view);
  }
}

TEST_F(ToolWindowsForm, DialogsAndMessageBoxesBelongToTheActiveWindow) {
  ASSERT_NE(OpenOne("boxes.bin"), nullptr);
  // A box belongs to the window of ours that is active, a tool window too, so
  // the window system shows it above that window.
  for (QWidget* w : {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(PalForm),
                     static_cast<QWidget*>(EditForm)}) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    ASSERT_TRUE(Activate(w));
    EXPECT_EQ(DialogOwner(), w);
    std::unique_ptr<QMessageBox> box(BuildMessageBox(
        QStringLiteral(" Αποθήκευση του boxes.bin?"), QStringLiteral("Vorbelle"),
        MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(box->parentWidget(), w);
    box->show();
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), w->windowHandle());
    box->hide();
  }
  // With no window of ours active, the main window owns it.
  QApplication::setActiveWindow(nullptr);
  EXPECT_EQ(DialogOwner(), MainForm);
  // The About box and the go-to dialog are the main window's modal dialogs.
  for (QDialog* d : {static_cast<QDialog*>(AboutForm), static_cast<QDialog*>(GotoForm)}) {
    EXPECT_EQ(d->parentWidget(), MainForm);
    EXPECT_TRUE(d->isModal());
    EXPECT_FALSE(d->windowFlags() & Qt::WindowStaysOnTopHint);
  }
}

TEST_F(ToolWindowsForm, NewViewsOpenWhereTheToolWindowsDoNotHideThem) {
  // A main window the size of a 1280 x 1024 desktop's, the tool windows at
  // their first places.
  MainForm->setGeometry(0, 0, 1280, 1000);
  ProcessEvents();
  std::vector<TChildForm*> views;
  for (const char* name : {"one.bin", "two.bin"}) {
    SCOPED_TRACE(name);
    TChildForm* view = OpenOne(name);
    ASSERT_NE(view, nullptr);
    views.push_back(view);
    const QRect shown = OnScreen(MainForm->SubWindowOf(view));
    for (QWidget* w : ToolWindows())
      EXPECT_FALSE(shown.intersects(w->frameGeometry())) << w->windowTitle().toStdString();
    EXPECT_TRUE(MainForm->MdiArea->viewport()->rect().contains(
        MainForm->SubWindowOf(view)->geometry()));
  }
  // The two do not lie on each other either.
  EXPECT_FALSE(MainForm->SubWindowOf(views[0])->geometry().intersects(
      MainForm->SubWindowOf(views[1])->geometry()));
}

}  // namespace
}  // namespace vorbelle
