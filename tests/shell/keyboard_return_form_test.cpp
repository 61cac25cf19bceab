// After a click in a tool window the keyboard is the image's again: the
// view's keys reach it at once, unless the click landed in a box that types.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "arranger/arranger_test_support.h"
#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::ArrangerCell;
using test::Cell;
using test::FormsTest;
using test::Mouse;
using test::Place;
using Bytes = std::vector<uint8_t>;

struct ToolClick {
  const char* name;
  std::function<QWidget*()> window;
  std::function<void(Mouse&)> click;
};

// The kinds of click a user makes in the tool windows.
const ToolClick kClicks[] = {
    {"a swatch", [] { return static_cast<QWidget*>(PalForm); },
     [](Mouse& m) { m.Click(PalForm->Shapes[2], Qt::LeftButton, QPoint(3, 3)); }},
    {"a colour bar", [] { return static_cast<QWidget*>(PalForm); },
     [](Mouse& m) { m.Click(PalForm->GreenBar, Qt::LeftButton, QPoint(100, 8)); }},
    {"a pixel of the editor", [] { return static_cast<QWidget*>(EditForm); },
     [](Mouse& m) { m.Click(EditForm, Qt::LeftButton, QPoint(40, 40)); }},
    {"an editor button", [] { return static_cast<QWidget*>(EditForm); },
     [](Mouse& m) { m.Click(EditForm->SpeedButton1, Qt::LeftButton, QPoint(20, 20)); }},
    {"an arranger cell", [] { return static_cast<QWidget*>(ClipForm); },
     [](Mouse& m) { m.Click(ClipForm, Qt::LeftButton, ArrangerCell(0, 0)); }},
};

class KeyboardReturn : public FormsTest {
 protected:
  void OpenOne() {
    view = Open("keys.sms", test::RandomBytes(0x40000, 61));
    ASSERT_NE(view, nullptr);
    Place(view, test::LeftPlace);
    MainForm->resize(800, 600);
    mouse.Click(view, Qt::LeftButton, Cell(view, 1, 1));  // a tile in the editor
    mouse.Drag(view, Cell(view, 1, 1), ClipForm, ArrangerCell(0, 0));
    ProcessEvents();
  }
  // What the window system does at a click on a tool window: activates it; then the click.
  void ClickIn(const ToolClick& c) {
    ASSERT_TRUE(test::Activate(c.window()));
    c.click(mouse);
    ProcessEvents();
  }
  // A key as the window system delivers it: to the window that has the keyboard.
  static void Key(Qt::Key key) {
    QWindow* focus = QGuiApplication::focusWindow();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
  }

  TChildForm* view = nullptr;
  Mouse mouse;
};

TEST_F(KeyboardReturn, AfterAClickInAToolWindowTheViewsKeysReachIt) {
  OpenOne();
  for (const ToolClick& c : kClicks) {
    SCOPED_TRACE(c.name);
    // Page Down moves the view.
    ClickIn(c);
    const int32_t before = view->Offset;
    Key(Qt::Key_PageDown);
    EXPECT_EQ(view->Offset, before + view->BytesPerPage);

    // Esc drops a floating block unwritten.
    view->Modified = false;
    const Bytes bytes = test::RomBytes(view);
    mouse.Press(view, Qt::RightButton, Cell(view, 2, 2));
    mouse.Release(view, Qt::RightButton, Cell(view, 3, 3));
    view->Copy1Click();
    view->Paste1Click();
    ASSERT_TRUE(view->Placing);
    ClickIn(c);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(view->Placing);
    // The next press on the view writes nothing.
    mouse.Press(view, Qt::RightButton, Cell(view, 6, 6));
    mouse.Release(view, Qt::RightButton, Cell(view, 6, 6));
    if (std::string(c.name) != "a pixel of the editor" && std::string(c.name) != "an editor button") {
      EXPECT_EQ(test::RomBytes(view), bytes);
    }
  }
}

TEST_F(KeyboardReturn, AClickInANumberBoxKeepsTheKeyboardThere) {
  OpenOne();
  ASSERT_TRUE(test::Activate(PalForm));
  mouse.Click(PalForm->REdit, Qt::LeftButton, QPoint(5, 5));
  ProcessEvents();
  EXPECT_EQ(QApplication::focusWidget(), PalForm->REdit);
  const int32_t before = view->Offset;
  PalForm->REdit->selectAll();
  Key(Qt::Key_1);
  Key(Qt::Key_7);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(PalForm->REdit->text(), QStringLiteral("17"));
  EXPECT_EQ(view->Offset, before);
  view->Modified = false;
}

}  // namespace
}  // namespace vorbelle
