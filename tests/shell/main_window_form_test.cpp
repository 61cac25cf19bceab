// The main window's client area and status bar as a view grows and moves.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <array>

#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;

class MainWindowForm : public FormsTest {};

TEST_F(MainWindowForm, StatusPanelsStayPutAndShowTheirWholeText) {
  // 1 bit per pixel over 100 KiB: 0%, 9%, 10% and 98% lie in reach.
  TChildForm* view = Open("panels.bin", test::RandomBytes(100 * 1024, 8));
  ASSERT_NE(view, nullptr);
  const auto& panels = MainForm->StatusPanels;
  std::vector<std::array<std::pair<int, int>, 3>> places;  // left edge and width
  for (int32_t offset : {0, 9 * 1024, 10 * 1024 + 512, view->Range().Max}) {
    SCOPED_TRACE(offset);
    view->MoveTo(offset);
    ProcessEvents();  // the bar lays its panels out again
    places.push_back({});
    for (size_t i = 0; i < 3; ++i) places.back()[i] = {panels[i]->x(), panels[i]->width()};
    EXPECT_EQ(panels[0]->width(), 80);
    EXPECT_EQ(panels[1]->width(), 220);
    EXPECT_GE(panels[2]->width(), 50);
    // Every text, the longest too, fits its panel whole.
    for (const QLabel* panel : panels) {
      const QFontMetrics metrics(panel->font());
      EXPECT_LE(metrics.horizontalAdvance(panel->text()), panel->contentsRect().width())
          << panel->text().toStdString();
    }
  }
  EXPECT_EQ(MainForm->StatusPanel(1).right(5), QStringLiteral("(98%)"));
  // Gaining a digit moves no panel.
  for (size_t i = 1; i < places.size(); ++i) EXPECT_EQ(places[i], places[0]) << i;
  // The widest position text there can be fits too.
  const QFontMetrics metrics(panels[1]->font());
  EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("Offset: 7FFFFFFF (100%)")),
            panels[1]->contentsRect().width() - panels[1]->indent());
}

TEST_F(MainWindowForm, AViewGrownPastTheFrameCanBeScrolledTo) {
  TChildForm* view = Open("wide.bin", test::RandomBytes(0x40000, 2));
  ASSERT_NE(view, nullptr);
  QMdiArea* area = MainForm->MdiArea;
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  ProcessEvents();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());  // as needed only

  // Zoom 4 and 40 x 40 tiles, as the user grows it with Shift+arrows.
  QTest::mouseClick(MainForm->ZoomInSpdBtn, Qt::LeftButton);
  for (int i = 0; i < 24; ++i) {
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
  }
  ASSERT_EQ(view->Cols, 40);
  ASSERT_EQ(view->Rows, 40);
  ProcessEvents();
  QMdiSubWindow* sub = MainForm->SubWindowOf(view);
  const QRect viewport = area->viewport()->rect();
  ASSERT_GT(sub->width(), viewport.width());
  ASSERT_GT(sub->height(), viewport.height());
  ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
  ASSERT_TRUE(area->verticalScrollBar()->isVisible());

  // Scrolled to the end, the view's far corner shows, with the lower end of
  // its own scroll bar.
  area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  ProcessEvents();
  const QPoint corner = sub->geometry().bottomRight();
  EXPECT_TRUE(viewport.contains(corner)) << corner.x() << "," << corner.y();
  const QRect bar(view->ScrollBar->mapTo(area->viewport(), QPoint(0, 0)), view->ScrollBar->size());
  EXPECT_TRUE(viewport.contains(bar.bottomLeft()));  // its lower arrow button
  EXPECT_TRUE(viewport.contains(bar.bottomRight()));
}

}  // namespace
}  // namespace vorbelle
