// A view's close box closes it at the first click, also when the view opened
// under a pointer that has not moved since: Qt then sends the press without
// the move that tells the title bar what lies under it.

#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "shell/main_form.h"
#include "support/real_mouse.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

// The middle of a button of a subwindow's title bar, in global coordinates,
// as the window's style lays the bar out.
QPoint ButtonOf(const QMdiSubWindow* sub, QStyle::SubControl button) {
  QStyleOptionTitleBar bar;
  bar.initFrom(sub);
  bar.subControls = QStyle::SC_All;
  bar.titleBarFlags = sub->windowFlags();
  bar.titleBarState = sub->windowState();
  const int border = sub->style()->styleHint(QStyle::SH_TitleBar_NoBorder, &bar, sub) ? 0 : 4;
  bar.rect = QRect(border, border, sub->width() - 2 * border,
                   sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
  return sub->mapToGlobal(sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, button, sub).center());
}

class TitleBarPress : public test::FormsTest {
 protected:
  // A click where the window system puts it, at a global point.
  void ClickAt(QMdiSubWindow* sub, QPoint global) {
    test::Mouse mouse;
    mouse.Press(sub, Qt::LeftButton, sub->mapFromGlobal(global));
    mouse.Release(sub, Qt::LeftButton, sub->mapFromGlobal(global));
    ProcessEvents();
  }
};

TEST_F(TitleBarPress, AViewOpenedUnderAStillPointerClosesAtTheFirstClick) {
  ASSERT_NE(Open("first.gb", test::RandomBytes(0x8000, 1)), nullptr);
  QMdiSubWindow* sub = MainForm->SubWindowOf(MainForm->MDIChildren(0));
  ASSERT_NE(sub, nullptr);
  const QPoint closeBox = ButtonOf(sub, QStyle::SC_TitleBarCloseButton);
  ClickAt(sub, closeBox);
  ASSERT_EQ(MainForm->MDIChildCount(), 0) << "the close box did not close the first view";

  // The next view opens in the same place, its close box under the pointer.
  ASSERT_NE(Open("second.gb", test::RandomBytes(0x8000, 2)), nullptr);
  sub = MainForm->SubWindowOf(MainForm->MDIChildren(0));
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(ButtonOf(sub, QStyle::SC_TitleBarCloseButton), closeBox);
  ClickAt(sub, closeBox);
  EXPECT_EQ(MainForm->MDIChildCount(), 0);
}

}  // namespace
}  // namespace vorbelle
