// The palette window: its controls, the swatches, the colour dialog, the bars
// and edit boxes, the row up-down and the hand-back of indexes and row.

#include "arranger/clip_form.h"
#include "palette/pal_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <optional>
#include <variant>

#include "editor/edit_form.h"
#include "palette/colour.h"
#include "palette/palette_file.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using test::Scripted;

// Packs a colour the way the shapes and the colour dialog hold it, with red in the lowest byte:
// blue 0x33, green 0x66, red 0x99 becomes 0x336699.
uint32_t ControlColour(const Bgr& c) {
  return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
}
// qRgb sets alpha to 255, so the result can be compared directly with pixels read from an opaque
// image.
QRgb Screen(const Bgr& c) { return qRgb(c.Red, c.Green, c.Blue); }
Bgr FromQuad(const RgbQuad& q) { return {q.rgbBlue, q.rgbGreen, q.rgbRed}; }

// Fixture for the palette window tests. It opens images through FormsTest, drives the swatches
// with scripted times, and compares one colour across all the places that must agree: the view's
// colour table and back buffer, the tile editor, the bars and the edit boxes.
class PalFormWindow : public FormsTest {
 protected:
  // A 1-bit image whose every pixel is index 1.
  TChildForm* OpenOnes() { return Open("ones.BIN", std::vector<uint8_t>(0x4000, 0xFF)); }

  static TShape* Swatch(int index) { return PalForm->Shapes[size_t(index)]; }
  static void Press(TShape* shape, Qt::MouseButton button, uint32_t tick) {
    // The tick is set before the click because the press handler reads it. The test thereby
    // decides how far apart two clicks are, whatever the speed of the machine.
    Scripted().Tick = tick;
    QTest::mouseClick(shape, button, {}, QPoint(3, 3));
  }
  // Picks the view's first tile into the tile editor, as a left click does.
  static void PickFirstTile(TChildForm* view) {
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(4, 4));
    // A failed ASSERT in a helper returns from the helper alone; the calling test runs on.
    ASSERT_TRUE(EditForm->HasTile);
  }
  static void SetFormat(TChildForm* view, TTileFormat f) {
    view->Genesis1Click(view->FormatItems[f]);
  }

  // The colour that colour-table entry `index` of the view and the editor
  // shows, on screen too where the tile has that index everywhere.
  static void ExpectShownEverywhere(TChildForm* view, int index, const Bgr& c) {
    // Here index is the place within the row, not in the whole palette, because the colour tables
    // hold the current row. The pixel checks need a tile made of that index throughout, so callers
    // use OpenOnes with index 1 and call PickFirstTile first.
    EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[size_t(index)]), c);
    EXPECT_EQ(view->BackBuffer.pixel(2, 2), Screen(c));
    EXPECT_EQ(FromQuad(EditForm->TileBitmap.Info.bmiColors[size_t(index)]), c);
    EXPECT_EQ(EditForm->Picture().pixel(20, 20), Screen(c));
  }
  static void ExpectChannelsShown(const Bgr& c) {
    EXPECT_EQ(PalForm->RedBar->value(), c.Red);
    EXPECT_EQ(PalForm->GreenBar->value(), c.Green);
    EXPECT_EQ(PalForm->BlueBar->value(), c.Blue);
    EXPECT_EQ(PalForm->REdit->text(), QString::number(c.Red));
    EXPECT_EQ(PalForm->GEdit->text(), QString::number(c.Green));
    EXPECT_EQ(PalForm->BEdit->text(), QString::number(c.Blue));
  }
};

// Checks the window as built, before an image gives it colours. The 16 swatches start in the
// layout for 4 bits per pixel, two lines of eight.
TEST_F(PalFormWindow, DesignBeforeTheFirstRefresh) {
  EXPECT_EQ(PalForm->windowTitle(), QStringLiteral("Παλέτα"));
  EXPECT_EQ(PalForm->size(), QSize(431, 82));
  const Qt::WindowFlags flags = PalForm->windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);  // above the main window only
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(PalForm->isVisible());

  struct Place {
    QWidget* widget;
    QRect rect;
  };
  std::vector<Place> places = {
      {PalForm->FGShape, {8, 16, 33, 33}},     {PalForm->BGShape, {24, 32, 33, 33}},
      {PalForm->PalUpDown, {208, 16, 16, 49}}, {PalForm->RedBar, {240, 8, 128, 16}},
      {PalForm->GreenBar, {240, 32, 128, 16}}, {PalForm->BlueBar, {240, 56, 128, 16}},
      {PalForm->REdit, {392, 7, 33, 21}},      {PalForm->GEdit, {392, 31, 33, 21}},
      {PalForm->BEdit, {392, 55, 33, 21}},
  };
  for (int k = 0; k < 8; ++k) {
    // The pitch is 16 but the width is 17, and the lines are 24 apart but 25 high, so neighbouring
    // swatches overlap by one pixel. Swatch 7 covers x from 184 to 200.
    places.push_back({Swatch(k), {72 + 16 * k, 16, 17, 25}});
    places.push_back({Swatch(8 + k), {72 + 16 * k, 40, 17, 25}});
  }
  for (const Place& p : places)
    EXPECT_EQ(p.widget->geometry(), p.rect)
        << p.widget->metaObject()->className() << " " << p.rect.x() << "," << p.rect.y();
  // The tag equals the place in Shapes, which ties a swatch to its colour index within the row.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(Swatch(k)->Tag, k);

  const QLabel* labels[] = {PalForm->Label1, PalForm->Label2, PalForm->Label3};
  const char* captions[] = {"R", "G", "B"};
  const QLineEdit* edits[] = {PalForm->REdit, PalForm->GEdit, PalForm->BEdit};
  const QScrollBar* bars[] = {PalForm->RedBar, PalForm->GreenBar, PalForm->BlueBar};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(labels[i]->text(), QString::fromLatin1(captions[i]));
    EXPECT_EQ(labels[i]->pos(), QPoint(376, 8 + 24 * i));
    EXPECT_TRUE(labels[i]->font().bold());
    EXPECT_EQ(edits[i]->maxLength(), 3);
    EXPECT_EQ(bars[i]->orientation(), Qt::Horizontal);
    EXPECT_EQ(bars[i]->minimum(), 0);
    EXPECT_EQ(bars[i]->maximum(), 255);
    EXPECT_EQ(bars[i]->pageStep(), 16);
  }
  // The lower limit is one below the first row. The upper limit is likewise one past the last row
  // for a full palette, as the layout test below checks: 4 colours per row make rows 0 to 63 and a
  // Max of 64.
  EXPECT_EQ(PalForm->PalUpDown->Min, -1);
  EXPECT_EQ(PalForm->PalUpDown->Position, 0);
}

// Whatever the depth, the visible swatches fill the same area of 128 by 50 pixels: 4 of 32 by 50,
// 8 of 16 by 50, 2 of 64 by 50, or 16 of 16 by 25 in two lines.
TEST_F(PalFormWindow, SwatchLayoutFollowsTheDepth) {
  TChildForm* view = Open("depth.BIN", test::RandomBytes(0x8000, 5));
  ASSERT_NE(view, nullptr);
  struct Case {
    TTileFormat format;
    int count, width, height;
  };
  const Case cases[] = {
      {tfGameBoy, 4, 32, 50}, {tfSNES, 16, 16, 25}, {tfSNES3bpp, 8, 16, 50}, {tf1bpp, 2, 64, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SetFormat(view, c.format);
    // Indicators that differ: foreground 1, background 0.
    ASSERT_EQ(PalForm->Target()->FGIndex, 1);
    ASSERT_EQ(PalForm->Target()->BGIndex, 0);
    // Grabbing renders the window into an image, so the colours painted are checked as well as the
    // brushes set.
    const QImage shot = PalForm->grab().toImage();
    for (int i = 0; i < 16; ++i) {
      TShape* s = Swatch(i);
      EXPECT_EQ(s->isVisible(), i < c.count) << i;
      if (i >= c.count) continue;
      const int line = c.count == 16 ? i / 8 : 0, column = c.count == 16 ? i % 8 : i;
      EXPECT_EQ(s->geometry(),
                QRect(72 + column * c.width, 16 + line * c.height, c.width, c.height))
          << i;
      // The swatch number serves directly as the palette index because the view is on row 0.
      const Bgr& entry = view->Palette[size_t(i)];
      EXPECT_EQ(s->BrushColor(), ControlColour(entry)) << i;
      EXPECT_EQ(shot.pixel(s->geometry().center()), Screen(entry)) << i;
    }
    // The foreground indicator lies over the background one.
    EXPECT_EQ(shot.pixel(32, 40), Screen(view->Palette[1]));
    // The background indicator spans 24 to 56 by 32 to 64 and the foreground one 8 to 40 by 16 to
    // 48. The point (50, 58) lies in the background one alone, while (32, 40) lies in both.
    EXPECT_EQ(shot.pixel(50, 58), Screen(view->Palette[0]));
    EXPECT_EQ(PalForm->PalUpDown->Max, 256 / c.count);
  }
}

// A left press opens the dialog when the last left press was on the same swatch and no more than
// DoubleClickTime ago, limit included. Right and middle presses set the background index and leave
// the remembered left press alone, so left, right, left still counts as a pair. An opening does
// not clear the memory either: presses at 1000, 1100 and 1200 open two dialogs. The elapsed time
// is an unsigned difference, so 0x50 - 0xFFFFFF00 is 0x150, or 336, and stays within 500 across
// the wrap.
TEST_F(PalFormWindow, SecondLeftClickOnTheSameSwatchWithinTheTimeOpensTheDialog) {
  struct Step {
    int swatch;
    Qt::MouseButton button;
    uint32_t tick;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> dialogFor;  // swatch whose colour each dialog opened with
    uint8_t fg, bg;
  };
  const auto L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
  const Case cases[] = {
      {"same swatch, quick", {{5, L, 1000}, {5, L, 1200}}, {5}, 5, 0},
      {"same swatch, exactly the time", {{5, L, 1000}, {5, L, 1500}}, {5}, 5, 0},
      {"same swatch, slow", {{5, L, 1000}, {5, L, 1501}}, {}, 5, 0},
      {"two swatches, quick", {{5, L, 1000}, {6, L, 1100}}, {}, 6, 0},
      {"left right left", {{5, L, 1000}, {5, R, 1100}, {5, L, 1200}}, {5}, 5, 5},
      {"left, right elsewhere, left", {{5, L, 1000}, {9, R, 1100}, {5, L, 1400}}, {5}, 5, 9},
      {"left middle left", {{5, L, 1000}, {7, M, 1100}, {5, L, 1400}}, {5}, 5, 7},
      {"right right: no dialog", {{5, R, 1000}, {5, R, 1100}}, {}, 1, 5},
      {"tick count wraps", {{3, L, 0xFFFFFF00u}, {3, L, 0x50u}}, {3}, 3, 0},
      {"a third quick click opens it again",
       {{4, L, 1000}, {4, L, 1100}, {4, L, 1200}},
       {4, 4},
       4,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted().Reset();
    Scripted().DoubleClickTime = 500;
    TChildForm* view = Open("clicks.smc", test::RandomBytes(0x10000, 7));  // 4 bits per pixel
    ASSERT_NE(view, nullptr);
    const TPalette before = view->Palette;
    for (const Step& s : c.steps) Press(Swatch(s.swatch), s.button, s.tick);
    std::vector<uint32_t> expected;
    // The swatch number is the palette entry because the view is on row 0. Colours from before the
    // clicks remain right for every dialog, since each one is cancelled.
    for (int i : c.dialogFor) expected.push_back(ControlColour(before[size_t(i)]));
    // The script records the starting colour of each dialog opened, so this compares their number
    // and order as well as their colours.
    EXPECT_EQ(Scripted().ColorDialogColors, expected);
    EXPECT_EQ(PalForm->Target()->FGIndex, c.fg);
    EXPECT_EQ(PalForm->Target()->BGIndex, c.bg);
    EXPECT_EQ(PalForm->FGShape->BrushColor(), ControlColour(before[c.fg]));
    EXPECT_EQ(PalForm->BGShape->BrushColor(), ControlColour(before[c.bg]));
    ExpectChannelsShown(before[c.fg]);
    // The dialogs were cancelled: no colour changed.
    EXPECT_EQ(view->Palette, before);
    EXPECT_FALSE(view->PaletteModified);
    // Each case opens a view of its own; closing this one and draining the events keeps its
    // indexes out of the next case.
    view->RequestClose();
    ProcessEvents();
  }
}

// The first answer is a chosen colour in the dialog's packing, the second, an empty optional,
// stands for Cancel. Both runs use a row other than 0, so an edit that forgot the row base would
// change entry 1 instead of entry 7.
TEST_F(PalFormWindow, ColourDialogEditsTheForegroundEntryOfTheRow) {
  struct Case {
    std::optional<uint32_t> answer;
  };
  for (const Case& c : {Case{0x336699u}, Case{std::nullopt}}) {
    SCOPED_TRACE(c.answer ? "confirmed" : "cancelled");
    Scripted().Reset();
    TChildForm* view = OpenOnes();
    ASSERT_NE(view, nullptr);
    PickFirstTile(view);
    // A row at 1 bit per pixel has two entries, so row 3 starts at 3 * 2 = 6 and swatch 1 stands
    // for entry 7.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
    ASSERT_EQ(PalForm->Target()->PaletteRow, 3);  // entries 6 and 7
    const TPalette before = view->Palette;
    Scripted().ColorAnswers = {c.answer};
    Press(Swatch(1), Qt::LeftButton, 5000);
    // This press comes 100 ticks after the last one on the same swatch, and so opens the dialog.
    Press(Swatch(1), Qt::LeftButton, 5100);
    EXPECT_EQ(Scripted().ColorDialogColors, std::vector<uint32_t>{ControlColour(before[7])});
    TPalette expected = before;
    // 0x336699 has blue in its high byte and red in its low byte, which is the Bgr field order:
    // blue 0x33, green 0x66, red 0x99.
    if (c.answer) expected[7] = {0x33, 0x66, 0x99};
    // Comparing the whole palette shows that no other entry was touched.
    EXPECT_EQ(view->Palette, expected);
    EXPECT_EQ(view->PaletteModified, c.answer.has_value());
    EXPECT_EQ(Swatch(1)->BrushColor(), ControlColour(expected[7]));
    EXPECT_EQ(PalForm->FGShape->BrushColor(), ControlColour(expected[7]));
    ExpectChannelsShown(expected[7]);
    // The pixels hold index 1, which the colour table of row 3 maps to palette entry 7.
    ExpectShownEverywhere(view, 1, expected[7]);
    view->RequestClose();
    ProcessEvents();
  }
}

// An edit takes its colour from the three bars and not from the stored entry plus one changed
// channel. The test tells the two apart by making the entry differ from what the bars show.
TEST_F(PalFormWindow, DraggingOneBarStoresAllThreeChannelsFromTheBars) {
  TChildForm* view = OpenOnes();
  ASSERT_NE(view, nullptr);
  PickFirstTile(view);
  // This must be a copy: the entry itself is overwritten below, and the old values are needed for
  // the expectations.
  const Bgr shown = view->Palette[1];
  // The entry changes behind the window's back: the bars still show the old colour.
  view->Palette[1] = {1, 2, 3};
  QScrollBar* bar = PalForm->RedBar;
  bar->setSliderDown(true);
  // Three positions within a single drag; the entry must end up with the last one.
  for (int v : {10, 60, 140}) bar->setSliderPosition(v);
  bar->setSliderDown(false);
  // Blue and green come from the bars' old colour. Had the stored entry been used, they would be 1
  // and 2.
  const Bgr stored{shown.Blue, shown.Green, 140};
  EXPECT_EQ(view->Palette[1], stored);
  EXPECT_EQ(PalForm->REdit->text(), QStringLiteral("140"));
  EXPECT_EQ(PalForm->GEdit->text(), QString::number(shown.Green));
  EXPECT_EQ(PalForm->BEdit->text(), QString::number(shown.Blue));
  EXPECT_EQ(PalForm->GreenBar->value(), shown.Green);
  EXPECT_EQ(PalForm->BlueBar->value(), shown.Blue);
  EXPECT_EQ(PalForm->FGShape->BrushColor(), ControlColour(stored));
  EXPECT_EQ(Swatch(1)->BrushColor(), ControlColour(stored));
  EXPECT_TRUE(view->PaletteModified);
  ExpectShownEverywhere(view, 1, stored);
}

// Typing is filtered to digits, limited to 255 and rewritten as a plain number without leading
// zeros. After each case the box, the palette entry, the matching bar and the pictures must agree.
TEST_F(PalFormWindow, EditBoxesTakeDigitsAndShowPlainValues) {
  struct Case {
    const char* name;
    // A pointer to member names the box without touching the window; it is resolved against
    // PalForm when the case runs.
    QLineEdit* TPalForm::*edit;
    std::vector<std::variant<QString, Qt::Key>> input;  // typed text or one key
    QString shown;
    int value;
  };
  using K = Qt::Key;
  // Values over 255 are clamped and do not wrap, so 256 gives 255 rather than 0. An emptied box
  // shows 0, and a digit typed after that replaces the 0: Backspace and then 9 gives 9, not 90.
  const Case cases[] = {
      {"over 255", &TPalForm::GEdit, {QStringLiteral("300")}, QStringLiteral("255"), 255},
      {"999", &TPalForm::REdit, {QStringLiteral("999")}, QStringLiteral("255"), 255},
      {"256", &TPalForm::BEdit, {QStringLiteral("256")}, QStringLiteral("255"), 255},
      {"plain", &TPalForm::REdit, {QStringLiteral("42")}, QStringLiteral("42"), 42},
      {"leading zeros", &TPalForm::GEdit, {QStringLiteral("007")}, QStringLiteral("7"), 7},
      {"letters are discarded",
       &TPalForm::BEdit,
       {QStringLiteral("a1-b2 x")},
       QStringLiteral("12"),
       12},
      {"emptied", &TPalForm::GEdit, {K::Key_Backspace}, QStringLiteral("0"), 0},
      {"emptied, then typed",
       &TPalForm::REdit,
       {K::Key_Backspace, QStringLiteral("9")},
       QStringLiteral("9"),
       9},
      {"backspace over one digit",
       &TPalForm::BEdit,
       {QStringLiteral("123"), K::Key_Backspace},
       QStringLiteral("12"),
       12},
      {"delete at the start",
       &TPalForm::GEdit,
       {QStringLiteral("123"), K::Key_Home, K::Key_Delete},
       QStringLiteral("23"),
       23},
  };
  TChildForm* view = OpenOnes();
  ASSERT_NE(view, nullptr);
  PickFirstTile(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit* edit = PalForm->*c.edit;
    edit->setFocus();
    // All cases share one view, so a box may still hold a value from an earlier case. With
    // everything selected, the first key replaces it.
    edit->selectAll();
    for (const auto& in : c.input) {
      if (const QString* text = std::get_if<QString>(&in))
        QTest::keyClicks(edit, *text);
      else
        QTest::keyClick(edit, std::get<Qt::Key>(in));
    }
    EXPECT_EQ(edit->text(), c.shown);
    const Bgr& entry = view->Palette[1];
    // Maps the box under test to its channel; the bar below is chosen by the same comparison.
    const int channel = c.edit == &TPalForm::REdit   ? entry.Red
                        : c.edit == &TPalForm::GEdit ? entry.Green
                                                     : entry.Blue;
    EXPECT_EQ(channel, c.value);
    const QScrollBar* bar = c.edit == &TPalForm::REdit   ? PalForm->RedBar
                            : c.edit == &TPalForm::GEdit ? PalForm->GreenBar
                                                         : PalForm->BlueBar;
    EXPECT_EQ(bar->value(), c.value);
    EXPECT_TRUE(view->PaletteModified);
    ExpectShownEverywhere(view, 1, entry);
  }
}

// The digit filter must let through keys whose event text is a control character. If it judged by
// the text alone, Delete and Tab would be dropped like letters.
TEST_F(PalFormWindow, KeysThatTypeNoCharacterStillWorkInTheEditBoxes) {
  TChildForm* view = OpenOnes();
  ASSERT_NE(view, nullptr);
  QLineEdit* edit = PalForm->REdit;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("123"));
  // Delete arrives with the DEL character as its text on X11.
  QTest::keyClick(edit, Qt::Key_Home);
  // sendKeyEvent takes the event text explicitly, which allows DEL to be attached to the key. With
  // the cursor at the start, Delete removes the 1 from 123.
  QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("23"));
  EXPECT_EQ(view->Palette[1].Red, 23);
  // Tab leaves the box for the next control.
  QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier);
  EXPECT_NE(PalForm->focusWidget(), edit);
  EXPECT_EQ(edit->text(), QStringLiteral("23"));
}

// setText bypasses the key filter, as a paste does, so the change handler has to judge the text
// itself. Text that is a number only in part, such as 1a or 1.5, is refused as a whole, and the
// box returns to the entry's current value.
TEST_F(PalFormWindow, PastedTextThatIsNoNumberChangesNoColour) {
  TChildForm* view = OpenOnes();
  ASSERT_NE(view, nullptr);
  const Bgr before = view->Palette[1];
  for (const char* pasted : {"x", "1a", "-5", "+", "1.5"}) {
    SCOPED_TRACE(pasted);
    PalForm->GEdit->setText(QString::fromLatin1(pasted));
    EXPECT_EQ(PalForm->GEdit->text(), QString::number(before.Green));
    EXPECT_EQ(PalForm->GreenBar->value(), before.Green);
  }
  EXPECT_EQ(view->Palette[1], before);
  EXPECT_FALSE(view->PaletteModified);
}

// The number of rows is the entry count divided by the colours per row, and a step past either end
// goes to the other. With 256 entries of 4 colours there are 64 rows, so a step down from 0 gives
// 63. With 16 entries of 16 colours there is one row, and every step stays at 0.
TEST_F(PalFormWindow, UpDownWrapsOverTheRowsOfTheEntryCount) {
  struct Case {
    const char* name;
    TTileFormat format;
    int countItem;  // index into the view's "Χρώματα" items, or -1 to keep 256
    std::vector<TUDBtnType> clicks;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"16 entries, 4 bits", tfSNES, 0, {btNext, btNext, btPrev, btPrev}, {0, 0, 0, 0}},
      {"256 entries, 2 bits",
       tfGameBoy,
       -1,
       {btPrev, btPrev, btNext, btNext, btNext},
       {63, 62, 63, 0, 1}},
      {"32 entries, 4 bits", tfSNES, 1, {btNext, btNext, btPrev, btPrev}, {1, 0, 1, 0}},
      {"16 entries, 1 bit", tf1bpp, 0, {btPrev, btNext}, {7, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChildForm* view = Open("rows.BIN", test::RandomBytes(0x8000, 9));
    ASSERT_NE(view, nullptr);
    SetFormat(view, c.format);
    // Items 0 and 1 choose 16 and 32 entries, which leave 8 rows at 1 bit and 2 rows at 4 bits.
    if (c.countItem >= 0) view->EntriesItems[size_t(c.countItem)]->trigger();
    // Colours per row. At 2 bits this is 4, so row 63 starts at entry 252 and its last swatch
    // shows entry 255.
    const int size = 1 << FormatInfo(c.format).BitsPerPixel;
    for (size_t k = 0; k < c.clicks.size(); ++k) {
      QTest::mouseClick(
          c.clicks[k] == btNext ? PalForm->PalUpDown->UpButton : PalForm->PalUpDown->DownButton,
          Qt::LeftButton);
      EXPECT_EQ(PalForm->Target()->PaletteRow, c.rows[k]) << "click " << k;
      EXPECT_EQ(PalForm->PalUpDown->Position, c.rows[k]);
      EXPECT_EQ(PalForm->RowBase(), c.rows[k] * size);
      EXPECT_EQ(Swatch(size - 1)->BrushColor(),
                ControlColour(view->Palette[size_t(c.rows[k] * size + size - 1)]));
      // The view's colour table must move with the row, so its entry 0 is the first palette entry
      // of that row.
      EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[0]),
                view->Palette[size_t(c.rows[k] * size)]);
    }
    // Stepping rows is no colour edit; the row stepped is the view's own.
    EXPECT_FALSE(view->PaletteModified);
    EXPECT_EQ(view->PaletteRow, c.rows.back());
    view->RequestClose();
    ProcessEvents();
  }
}

// Picks and row steps are written to the view at the moment they happen, without waiting for a
// change of window. Activating the view afterwards must therefore neither lose them nor bring
// older values back.
TEST_F(PalFormWindow, PicksAndRowStepsAreTheViewsAtOnce) {
  TChildForm* view = Open("back.gb", test::RandomBytes(0x8000, 4));  // 2 bits per pixel
  ASSERT_NE(view, nullptr);
  Press(Swatch(3), Qt::LeftButton, 1000);
  Press(Swatch(2), Qt::RightButton, 2000);
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  QTest::mouseClick(PalForm->PalUpDown->UpButton, Qt::LeftButton);
  EXPECT_EQ(view->FGIndex, 3);
  EXPECT_EQ(view->BGIndex, 2);
  EXPECT_EQ(view->PaletteRow, 2);
  // The next activation shows them again unchanged.
  view->FormActivate();
  EXPECT_EQ(PalForm->Target()->FGIndex, 3);
  EXPECT_EQ(PalForm->Target()->BGIndex, 2);
  EXPECT_EQ(PalForm->Target()->PaletteRow, 2);
  // Row 2 of 4 colours starts at entry 8, so index 3 in the view's table is palette entry 11.
  EXPECT_EQ(FromQuad(view->TileBitmap.Info.bmiColors[3]), view->Palette[11]);

  // The same while the window system makes the palette window active and then the frame.
  QApplication::setActiveWindow(PalForm);
  // The rest of the test means nothing unless the palette window really became active, so it stops
  // here otherwise.
  ASSERT_TRUE(PalForm->isActiveWindow());
  Press(Swatch(0), Qt::LeftButton, 9000);
  QTest::mouseClick(PalForm->PalUpDown->DownButton, Qt::LeftButton);
  EXPECT_EQ(view->FGIndex, 0);
  // Giving the focus back to the main window must not overwrite the values just picked; the row
  // was 2 and one step down made it 1.
  QApplication::setActiveWindow(MainForm);
  EXPECT_EQ(view->FGIndex, 0);
  EXPECT_EQ(view->BGIndex, 2);
  EXPECT_EQ(view->PaletteRow, 1);
}

// When the depth shrinks, the row is rescaled to keep its first entry and each index keeps only
// the bits that fit. From 4 bits to 1, row 15 starts at entry 240 and becomes row 120, index 15
// becomes 15 & 1 = 1 and index 14 becomes 0. From 4 bits to 3, row 15 becomes 240 / 8 = 30 and
// index 9 becomes 9 & 7 = 1.
TEST_F(PalFormWindow, IndexesBeyondAShortenedRowComeBackIntoTheRow) {
  struct Case {
    TTileFormat to;
    int startRow;
    int fg, bg;
    int row, fgAfter, bgAfter;
  };
  const Case cases[] = {
      {tfGameBoy, 0, 12, 13, 0, 0, 1},
      {tf1bpp, 15, 15, 14, 120, 1, 0},
      {tfSNES3bpp, 15, 9, 15, 30, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fg);
    TChildForm* view = Open("short.smc", test::RandomBytes(0x10000, 3));  // 4 bits per pixel
    ASSERT_NE(view, nullptr);
    // The fields are set on the view directly; FormActivate then makes the palette window show
    // them before the format changes.
    view->PaletteRow = c.startRow;
    view->FGIndex = uint8_t(c.fg);
    view->BGIndex = uint8_t(c.bg);
    view->FormActivate();
    SetFormat(view, c.to);
    const int size = 1 << FormatInfo(c.to).BitsPerPixel;
    EXPECT_EQ(PalForm->Target()->PaletteRow, c.row);
    EXPECT_EQ(PalForm->Target()->FGIndex, c.fgAfter);
    EXPECT_EQ(PalForm->Target()->BGIndex, c.bgAfter);
    // Both cases that start at row 15 end at entry 241, as 120 * 2 + 1 and as 30 * 8 + 1.
    const size_t fgEntry = size_t(c.row * size + c.fgAfter);
    EXPECT_EQ(PalForm->FGShape->BrushColor(), ControlColour(view->Palette[fgEntry]));
    EXPECT_EQ(PalForm->BGShape->BrushColor(),
              ControlColour(view->Palette[size_t(c.row * size + c.bgAfter)]));
    ExpectChannelsShown(view->Palette[fgEntry]);
    // An edit addresses the foreground entry of the row, inside the palette.
    const TPalette before = view->Palette;
    // Flipping the top bit gives a different value that still lies in 0 to 255. A scroll bar
    // signals nothing when set to the value it already has, so the difference is what makes the
    // handler run.
    PalForm->BlueBar->setValue(before[fgEntry].Blue ^ 0x80);
    TPalette expected = before;
    expected[fgEntry].Blue ^= 0x80;
    EXPECT_EQ(view->Palette, expected);
    view->RequestClose();
    ProcessEvents();
  }
}

// With no target, each handler has to return before it touches a view, a brush or the dialog. The
// second pass matters because a view existed earlier, and the window must have let go of it when
// it closed.
TEST_F(PalFormWindow, WithNoImageOpenTheHandlersChangeNothing) {
  // Once with no image ever opened, once after the last image closed.
  for (bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "after closing" : "from the start");
    if (opened) {
      TChildForm* view = OpenOnes();
      ASSERT_NE(view, nullptr);
      view->RequestClose();
      ProcessEvents();
      ASSERT_EQ(Workspace->ActiveView(), nullptr);
    }
    Scripted().Reset();
    // An answer is kept ready so that a dialog opened by mistake would return a colour and leave a
    // visible trace.
    Scripted().ColorAnswers = {0x123456u};
    ASSERT_EQ(PalForm->Target(), nullptr);
    // The arranger, a window it may serve, stands for all of them.
    const uint8_t fg = ClipForm->FGIndex, bg = ClipForm->BGIndex;
    const int row = ClipForm->PaletteRow;
    const TPalette colours = ClipForm->Palette;
    std::vector<uint32_t> brushes;
    for (TShape* s : PalForm->Shapes) brushes.push_back(s->BrushColor());
    const uint32_t fgBrush = PalForm->FGShape->BrushColor();

    // The handler is called directly, twice on the same swatch with no tick set in between, which
    // would be a double click if an image were open.
    PalForm->Shape1MouseDown(Swatch(4), Qt::LeftButton, 0, 1, 1);
    PalForm->Shape1MouseDown(Swatch(4), Qt::LeftButton, 0, 1, 1);
    PalForm->Shape1MouseDown(Swatch(6), Qt::RightButton, 0, 1, 1);
    // The flipped bit guarantees a changed value, so the bar does signal and its handler does run.
    PalForm->RedBar->setValue(PalForm->RedBar->value() ^ 0x40);
    PalForm->GEdit->setText(QStringLiteral("17"));
    // The step is tried both through the form's handler and through the control's own Click.
    PalForm->PalUpDownClick(btNext);
    PalForm->PalUpDown->Click(btPrev);
    PalForm->RefreshPalette();

    EXPECT_TRUE(Scripted().ColorDialogColors.empty());
    EXPECT_EQ(ClipForm->FGIndex, fg);
    EXPECT_EQ(ClipForm->BGIndex, bg);
    EXPECT_EQ(ClipForm->PaletteRow, row);
    EXPECT_EQ(ClipForm->Palette, colours);
    std::vector<uint32_t> after;
    for (TShape* s : PalForm->Shapes) after.push_back(s->BrushColor());
    EXPECT_EQ(after, brushes);
    EXPECT_EQ(PalForm->FGShape->BrushColor(), fgBrush);
  }
}

}  // namespace
}  // namespace vorbelle
