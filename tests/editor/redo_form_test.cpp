// The tile editor's redo: the button below the undo button and Ctrl+Y put
// back what the undo took, per view, until that view's next commit.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "arranger/arranger_test_support.h"
#include "editor/edit_form.h"
#include "platform/tool_glyphs.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::BytesAt;
using test::Cell;
using test::FormsTest;
using test::Mouse;
using test::OffsetOf;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kGbImage = 0x150 + 16 * 16 * 16;

class RedoForm : public FormsTest {
 protected:
  TChildForm* OpenGb(const std::string& name, QPoint at) {
    TChildForm* v = Open(name, Bytes(size_t(kGbImage), 0));
    EXPECT_NE(v, nullptr);
    if (v) test::Place(v, at);
    MainForm->resize(800, 600);
    ProcessEvents();
    return v;
  }
  void Pick(TChildForm* v, int c, int r) {
    mouse.Click(v, Qt::LeftButton, Cell(v, c, r));
    ASSERT_TRUE(EditForm->Holds(v, OffsetOf(v, c, r)));
  }
  // One click on pixel (x, 0) of the editor's tile: one commit, in colour 1.
  void Paint(int x) { mouse.Click(EditForm, Qt::LeftButton, QPoint(x * 16 + 8, 8)); }
  void CtrlY() {
    ASSERT_TRUE(test::Activate(EditForm));
    QTest::keyClick(EditForm, Qt::Key_Y, Qt::ControlModifier);
  }
  static Bytes Tile(const TChildForm* v, int c, int r) { return BytesAt(v, OffsetOf(v, c, r), 16); }
  static Bytes EditorPixels() { return Bytes(EditForm->TileBitmap.Bits, EditForm->TileBitmap.Bits + 64); }

  Mouse mouse;
};

TEST_F(RedoForm, RedoPutsBackWhatTheUndoTookUntilTheNextCommit) {
  TChildForm* v = OpenGb("redo.gb", test::LeftPlace);
  ASSERT_NE(v, nullptr);
  Pick(v, 1, 1);
  const Bytes s0 = Tile(v, 1, 1);
  Paint(0);
  const Bytes s1 = Tile(v, 1, 1);
  Paint(1);
  const Bytes s2 = Tile(v, 1, 1);
  ASSERT_NE(s0, s1);
  ASSERT_NE(s1, s2);
  EXPECT_FALSE(EditForm->SpeedButton5->isEnabled());

  struct Step {
    const char* what;
    QToolButton* button;  // nullptr: Ctrl+Y, or (after) a commit
    Bytes expected;
    bool undo, redo;      // the buttons' states after it
  };
  const Step steps[] = {
      {"undo", EditForm->SpeedButton4, s1, true, true},
      {"undo", EditForm->SpeedButton4, s0, false, true},
      {"redo", EditForm->SpeedButton5, s1, true, true},
      {"Ctrl+Y", nullptr, s2, true, false},
      {"Ctrl+Y with nothing undone", nullptr, s2, true, false},
      {"undo", EditForm->SpeedButton4, s1, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.button)
      QTest::mouseClick(s.button, Qt::LeftButton);
    else
      CtrlY();
    EXPECT_EQ(Tile(v, 1, 1), s.expected);
    EXPECT_EQ(EditForm->SpeedButton4->isEnabled(), s.undo);
    EXPECT_EQ(EditForm->SpeedButton5->isEnabled(), s.redo);
    EXPECT_EQ(EditorPixels(), test::TileIndexes(v, OffsetOf(v, 1, 1), tfGameBoy));  // the editor shows it
  }
  // A new commit: what was undone stays undone.
  Paint(2);
  const Bytes s3 = Tile(v, 1, 1);
  EXPECT_FALSE(EditForm->SpeedButton5->isEnabled());
  EXPECT_EQ(v->Redo.UndoCount, 0);
  CtrlY();
  EXPECT_EQ(Tile(v, 1, 1), s3);
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(Tile(v, 1, 1), s1);
}

// Each view has its own undone entries; the editor's buttons follow the view
// whose tile it holds.
TEST_F(RedoForm, EachViewRedoesItsOwnEntries) {
  TChildForm* a = OpenGb("a.gb", test::LeftPlace);
  TChildForm* b = OpenGb("b.gb", test::RightPlace);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Pick(a, 2, 2);
  Paint(0);
  const Bytes aPainted = Tile(a, 2, 2);
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  ASSERT_EQ(a->Redo.UndoCount, 1);

  Pick(b, 3, 3);
  EXPECT_FALSE(EditForm->SpeedButton5->isEnabled());  // b has nothing undone
  CtrlY();
  EXPECT_EQ(Tile(a, 2, 2), Bytes(16, 0));
  EXPECT_EQ(Tile(b, 3, 3), Bytes(16, 0));
  Paint(5);
  const Bytes bPainted = Tile(b, 3, 3);
  QTest::mouseClick(EditForm->SpeedButton4, Qt::LeftButton);
  EXPECT_EQ(a->Redo.UndoCount, 1);  // b's commit cleared only b's

  Pick(a, 2, 2);
  EXPECT_TRUE(EditForm->SpeedButton5->isEnabled());
  QTest::mouseClick(EditForm->SpeedButton5, Qt::LeftButton);
  EXPECT_EQ(Tile(a, 2, 2), aPainted);
  EXPECT_EQ(Tile(b, 3, 3), Bytes(16, 0));
  EXPECT_FALSE(EditForm->SpeedButton5->isEnabled());

  Pick(b, 3, 3);
  EXPECT_TRUE(EditForm->SpeedButton5->isEnabled());
  CtrlY();
  EXPECT_EQ(Tile(b, 3, 3), bPainted);
}

// The 64 steps stay 64: undone and redone, all of them come back in order.
TEST_F(RedoForm, SixtyFourUndoneCommitsAreRedoneInOrder) {
  TChildForm* v = OpenGb("deep.gb", test::LeftPlace);
  ASSERT_NE(v, nullptr);
  Pick(v, 0, 0);
  std::vector<Bytes> states{Tile(v, 0, 0)};
  for (int i = 0; i < 70; ++i) {
    // One commit each: a pixel painted, or the tile rotated.
    if (i % 2 == 0)
      Paint(i % 8);
    else
      EditForm->SpeedButton3Click();
    states.push_back(Tile(v, 0, 0));
  }
  ASSERT_EQ(v->Undo.UndoCount, 64);
  for (int i = 0; i < 64; ++i) EditForm->SpeedButton4Click();
  ASSERT_EQ(Tile(v, 0, 0), states[70 - 64]);
  EXPECT_EQ(v->Redo.UndoCount, 64);
  EXPECT_FALSE(EditForm->SpeedButton4->isEnabled());
  for (size_t k = 1; k <= 64; ++k) {
    EditForm->SpeedButton5Click();
    ASSERT_EQ(Tile(v, 0, 0), states[70 - 64 + k]) << k;
  }
  EXPECT_EQ(v->Undo.UndoCount, 64);
  EXPECT_EQ(v->Redo.UndoCount, 0);
}

// The redo button looks as the undo button does, its arrow mirrored.
TEST_F(RedoForm, TheRedoGlyphIsTheUndoArrowMirrored) {
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
    const QImage undo = ToolIcon(ToolGlyph::Undo).pixmap(24, 24, mode).toImage();
    const QImage redo = ToolIcon(ToolGlyph::Redo).pixmap(24, 24, mode).toImage();
    ASSERT_FALSE(undo.isNull());
    ASSERT_EQ(redo.size(), undo.size());
    // Antialiased edges fall a shade apart in a mirror; the shapes are one.
    const QImage mirrored = undo.mirrored(true, false);
    int unlike = 0, mirror = 0;
    for (int y = 0; y < undo.height(); ++y)
      for (int x = 0; x < undo.width(); ++x) {
        const auto far = [](QRgb a, QRgb b) {
          return std::abs(qAlpha(a) - qAlpha(b)) > 3 || std::abs(qRed(a) - qRed(b)) > 3 ||
                 std::abs(qGreen(a) - qGreen(b)) > 3 || std::abs(qBlue(a) - qBlue(b)) > 3;
        };
        unlike += far(redo.pixel(x, y), undo.pixel(x, y));
        mirror += far(redo.pixel(x, y), mirrored.pixel(x, y));
      }
    EXPECT_GT(unlike, 20);  // not the undo arrow itself
    EXPECT_EQ(mirror, 0);
  }
  EXPECT_EQ(EditForm->SpeedButton5->size(), EditForm->SpeedButton4->size());
  EXPECT_EQ(EditForm->SpeedButton5->autoRaise(), EditForm->SpeedButton4->autoRaise());
  EXPECT_EQ(EditForm->SpeedButton5->iconSize(), EditForm->SpeedButton4->iconSize());
}

}  // namespace
}  // namespace vorbelle
