// The indexes and the row picked in the palette window are the served
// window's own, so every window of ours that comes next sees them, through
// real activation changes between the real windows, in whatever order the
// window system delivers activation, deactivation and the press.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::Activate;
using test::FormsTest;
using test::Scripted;
using Bytes = std::vector<uint8_t>;

constexpr int kCell = 24;  // a tile of a view at zoom 3

QPoint PixelPoint(int x, int y) { return {x * 16 + 8, y * 16 + 8}; }
QRgb Screen(const Bgr& c) { return qRgb(c.Red, c.Green, c.Blue); }

// Records a view's indexes at the moment a window of ours is activated.
class IndexesAtActivation : public QObject {
 public:
  IndexesAtActivation(QWidget* window, const TChildForm* view) : window_(window), view_(view) {
    window->installEventFilter(this);
  }
  std::optional<std::pair<int, int>> Seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (view_ && watched == window_ && event->type() == QEvent::ActivationChange &&
        window_->isActiveWindow())
      Seen = std::pair<int, int>(view_->FGIndex, view_->BGIndex);
    return false;
  }

 private:
  QWidget* window_;
  QPointer<const TChildForm> view_;  // closed views go before the recorder
};

// How the focus goes from the palette window to the next window.
struct Way {
  const char* name;
  std::function<bool(QWidget*)> activate;
};

const Way kWays[] = {
    // Qt's own order: the new window is activated before the old one is deactivated.
    {"through the window system", [](QWidget* w) { return test::Activate(w); }},
    // The reverse order, as another platform delivers it: the program loses
    // activation first, then the window gains it.
    {"deactivation first",
     [](QWidget* w) {
       QApplication::setActiveWindow(nullptr);
       QApplication::setActiveWindow(w);
       return w->isActiveWindow();
     }},
};

class ServedWindowForm : public FormsTest {
 protected:
  // A 4-bit-per-pixel image: 16 swatches, every index paintable.
  TChildForm* OpenSnes(const std::string& name) {
    TChildForm* view = Open(name, test::RandomBytes(0x8000, 17));
    EXPECT_NE(view, nullptr);
    if (view) {
      EXPECT_EQ(view->BitsPerPixel, 4);
    }
    return view;
  }
  static void PickFirstTile(TChildForm* view) {
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(kCell / 2, kCell / 2));
  }
  // Clicks on swatches far apart in time, so no click counts as a double click.
  static void PickSwatches(int fg, int bg) {
    Scripted().Tick += 10000;
    QTest::mouseClick(PalForm->Shapes[size_t(fg)], Qt::LeftButton, {}, QPoint(3, 3));
    Scripted().Tick += 10000;
    QTest::mouseClick(PalForm->Shapes[size_t(bg)], Qt::RightButton, {}, QPoint(3, 3));
  }
  static uint8_t EditorPixel(int x, int y) { return EditForm->TileBitmap.Bits[y * 8 + x]; }
};

TEST_F(ServedWindowForm, ColoursPickedInThePaletteWindowPaintTheNextStroke) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    TChildForm* view = OpenSnes("paint.smc");
    ASSERT_NE(view, nullptr);
    PickFirstTile(view);
    ASSERT_TRUE(EditForm->HasTile);
    // Twice over, so the second choice is no leftover of the first.
    const std::pair<int, int> choices[] = {{2, 5}, {13, 7}};
    for (auto [fg, bg] : choices) {
      SCOPED_TRACE(fg);
      ASSERT_TRUE(Activate(PalForm));
      PickSwatches(fg, bg);
      ASSERT_TRUE(way.activate(EditForm));
      QTest::mouseClick(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
      QTest::mouseClick(EditForm, Qt::RightButton, {}, PixelPoint(1, 0));
      EXPECT_EQ(EditorPixel(0, 0), fg);
      EXPECT_EQ(EditorPixel(1, 0), bg);
      // The editor shows the colours of the entries it painted with.
      EXPECT_EQ(EditForm->Picture().pixel(PixelPoint(0, 0)), Screen(view->Palette[size_t(fg)]));
      EXPECT_EQ(EditForm->Picture().pixel(PixelPoint(1, 0)), Screen(view->Palette[size_t(bg)]));
      // And the image holds them: the first two pixels of the tile decode to them again.
      PickFirstTile(view);
      EXPECT_EQ(EditorPixel(0, 0), fg);
      EXPECT_EQ(EditorPixel(1, 0), bg);
    }
    view->Modified = false;
    view->RequestClose();
    ProcessEvents();
  }
}

TEST_F(ServedWindowForm, AnotherViewTakesThePaletteWindowAndTheFirstKeepsItsChoice) {
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    TChildForm* other = OpenSnes("other.smc");
    TChildForm* view = OpenSnes("view.smc");
    ASSERT_TRUE(other && view);
    ASSERT_EQ(Workspace->ActiveView(), view);
    IndexesAtActivation seen(MainForm, view);

    ASSERT_TRUE(Activate(PalForm));
    PickSwatches(6, 9);
    QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    ASSERT_TRUE(way.activate(MainForm));
    // The Window menu's way to the other view.
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(other));
    ASSERT_EQ(Workspace->ActiveView(), other);
    ASSERT_TRUE(seen.Seen.has_value());
    EXPECT_EQ(*seen.Seen, std::pair(6, 9));
    EXPECT_EQ(view->FGIndex, 6);
    EXPECT_EQ(view->BGIndex, 9);
    EXPECT_EQ(view->PaletteRow, 1);
    // The other view keeps its own, and the palette window now shows them.
    EXPECT_EQ(other->FGIndex, 1);
    EXPECT_EQ(other->BGIndex, 0);
    EXPECT_EQ(other->PaletteRow, 0);
    EXPECT_EQ(PalForm->Target()->FGIndex, 1);
    EXPECT_EQ(PalForm->Target()->PaletteRow, 0);

    // Back to the first view: its choice comes back with it.
    MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(view));
    EXPECT_EQ(PalForm->Target()->FGIndex, 6);
    EXPECT_EQ(PalForm->Target()->BGIndex, 9);
    EXPECT_EQ(PalForm->Target()->PaletteRow, 1);
    EXPECT_EQ(other->FGIndex, 1);
    for (TChildForm* v : {view, other}) v->RequestClose();
    ProcessEvents();
  }
}

TEST_F(ServedWindowForm, TheArrangerAndTheEditorSeeTheChoiceWhenTheyAreActivated) {
  for (const Way& way : kWays) {
    for (QWidget* next : {static_cast<QWidget*>(ClipForm), static_cast<QWidget*>(EditForm)}) {
      SCOPED_TRACE(testing::Message() << way.name << ", " << next->windowTitle().toStdString());
      TChildForm* view = OpenSnes("next.smc");
      ASSERT_NE(view, nullptr);
      IndexesAtActivation seen(next, view);
      ASSERT_TRUE(Activate(PalForm));
      PickSwatches(11, 4);
      ASSERT_TRUE(way.activate(next));
      ASSERT_TRUE(seen.Seen.has_value());
      EXPECT_EQ(*seen.Seen, std::pair(11, 4));
      view->RequestClose();
      ProcessEvents();
    }
  }
}

// On X11 without a window manager a click reaches a window before the
// activation that it causes.
TEST_F(ServedWindowForm, APressThatComesBeforeItsActivationSeesTheChoice) {
  TChildForm* other = OpenSnes("other.smc");
  TChildForm* view = OpenSnes("view.smc");
  ASSERT_TRUE(other && view);
  PickFirstTile(view);

  ASSERT_TRUE(Activate(PalForm));
  PickSwatches(3, 8);
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, PixelPoint(0, 0));
  QTest::mouseClick(EditForm, Qt::RightButton, {}, PixelPoint(1, 0));
  EXPECT_EQ(EditorPixel(0, 0), 3);
  EXPECT_EQ(EditorPixel(1, 0), 8);
  ASSERT_TRUE(Activate(EditForm));  // the activation, late
  EXPECT_EQ(EditForm->FGIndex(), 3);
  EXPECT_EQ(EditForm->BGIndex(), 8);

  // A press on another view, then the main window's activation.
  ASSERT_TRUE(Activate(PalForm));
  PickSwatches(6, 9);
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(kCell / 2, kCell / 2));
  ASSERT_TRUE(Activate(MainForm));
  ASSERT_EQ(Workspace->ActiveView(), other);
  EXPECT_EQ(view->FGIndex, 6);
  EXPECT_EQ(view->BGIndex, 9);
  EXPECT_EQ(other->FGIndex, 1);
  EXPECT_EQ(other->BGIndex, 0);
  EXPECT_EQ(PalForm->Target()->FGIndex, 1);
  view->Modified = false;
}

TEST_F(ServedWindowForm, ARowShortenedByTheFormatBringsTheIndexesBackEverywhereAtOnce) {
  TChildForm* view = OpenSnes("short.smc");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Activate(PalForm));
  PickSwatches(13, 14);
  ASSERT_TRUE(Activate(MainForm));
  ASSERT_EQ(view->FGIndex, 13);
  ASSERT_TRUE(Activate(EditForm));
  ASSERT_EQ(EditForm->FGIndex(), 13);

  ASSERT_TRUE(Activate(MainForm));
  view->FormatItems[tfNES]->trigger();  // 2 bits per pixel
  ASSERT_EQ(view->BitsPerPixel, 2);
  // The index that the palette window shows is the one everybody paints with.
  EXPECT_EQ(PalForm->Target()->FGIndex, 1);
  EXPECT_EQ(PalForm->Target()->BGIndex, 2);
  EXPECT_EQ(view->FGIndex, 1);
  EXPECT_EQ(view->BGIndex, 2);
  EXPECT_EQ(EditForm->FGIndex(), 1);
  EXPECT_EQ(EditForm->BGIndex(), 2);

  // A stroke on a tile of the new format paints index 1 in entry 1's colour.
  PickFirstTile(view);
  ASSERT_EQ(EditForm->BitsPerPixel, 2);
  ASSERT_TRUE(Activate(EditForm));
  QTest::mouseClick(EditForm, Qt::LeftButton, {}, PixelPoint(3, 3));
  QTest::mouseClick(EditForm, Qt::RightButton, {}, PixelPoint(4, 3));
  EXPECT_EQ(EditorPixel(3, 3), 1);
  EXPECT_EQ(EditorPixel(4, 3), 2);
  const int rowBase = PalForm->RowBase();
  EXPECT_EQ(EditForm->Picture().pixel(PixelPoint(3, 3)), Screen(view->Palette[size_t(rowBase + 1)]));
  EXPECT_EQ(EditForm->Picture().pixel(PixelPoint(4, 3)), Screen(view->Palette[size_t(rowBase + 2)]));
  view->Modified = false;
}

}  // namespace
}  // namespace vorbelle
