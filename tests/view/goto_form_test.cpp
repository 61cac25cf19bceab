// The go-to dialog: its controls, the key filter, base switching and the moves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/scripted_platform.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"
#include "view/goto_form.h"

namespace vorbelle {
namespace {

using test::FormsTest;
using test::Scripted;

// Drives the one go-to dialog the views share, by typed keys, pastes, clicks and direct calls, and
// checks where the active view ends up. Text in the box is read in the selected base as a signed
// 32-bit number, then taken as an absolute offset or added to the current one, and the result is
// held within the view's range. Base, method and text stay in the dialog between uses, which is
// what F3 repeats. Since switching the base converts the text present, tests that need a certain
// base set it before they fill the box.
constexpr int32_t kMax = 0x10000 - 2048;  // a 64 KiB image seen as 1 bit per pixel

std::string Text() { return GotoForm->GotoEdit->text().toStdString(); }
std::string Panel(int i) { return MainForm->StatusPanel(i).toStdString(); }

// Panel 1 for an offset of a 64 KiB image.
std::string OffsetPanel(int32_t offset) {
  // The hex digits are made upper case and padded to eight, and the percentage is cut: 984 gives
  // "Offset: 000003D8 (1%)".
  return QStringLiteral("Offset: %1 (%2%)")
      .arg(QString::number(offset, 16).toUpper().rightJustified(8, QLatin1Char('0')))
      .arg(int64_t(offset) * 100 / 0x10000)
      .toStdString();
}

// Buttons are found by their order in the group: 0 is base 16 and 1 is base 10. The index is not
// checked, so only these two may be passed.
QRadioButton* Radix(int index) {
  return GotoForm->RadixGroup->findChildren<QRadioButton*>()[index];
}
// Index 0 is the absolute method, 1 the relative one.
QRadioButton* Method(int index) {
  return GotoForm->MethodGroup->findChildren<QRadioButton*>()[index];
}

// QTest's keys sent to no widget go to the focus widget, as the keyboard's do.
QWidget* const kFocus = nullptr;

// A key as the keyboard delivers it, with the character it types.
void Type(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, QChar character) {
  // Built by hand because the test has to choose the character that goes with the key. sendEvent
  // delivers at once, which an event on the stack needs; a posted one would be deleted by the
  // queue.
  QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(character));
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(character));
  QApplication::sendEvent(widget, &release);
}

// Adds to the common fixture the two ways of using the dialog: ShowDialog for plain typing and
// clicks, RunModal for the real path through Goto1Click and its modal loop.
class GotoFormTest : public FormsTest {
 protected:
  void TearDown() override {
    // The dialog is shared, so one left open by a failed test is hidden before the base class
    // takes the windows down.
    if (GotoForm && GotoForm->isVisible()) GotoForm->hide();
    FormsTest::TearDown();
  }

  TChildForm* OpenPlain(const std::string& name = "goto.bin") {
    TChildForm* view = Open(name, test::RandomBytes(0x10000, 21));
    if (view) {
      // A .bin image opens at 1 bit per pixel with a page of 2,048 bytes, so the range ends at
      // 65,536 - 2,048 = 63,488. EXPECT is used because ASSERT cannot stand in a function that
      // returns a value.
      EXPECT_EQ(view->Range().Max, kMax);
    }
    return view;
  }

  static void Close(TChildForm* view) {
    view->RequestClose();
    ProcessEvents();
  }

  // Shows the dialog without entering its modal loop, for typing and clicks.
  static void ShowDialog() {
    GotoForm->show();
    GotoForm->GotoEdit->setFocus();
  }

  // Returns false where the window cannot be activated within a second, so a caller can skip its
  // keyboard part instead of failing.
  static bool Focus(TChildForm* view) {
    MainForm->activateWindow();
    if (!QTest::qWaitForWindowActive(MainForm, 1000)) return false;
    // The offscreen platform can leave a closed dialog as the active window.
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    view->setFocus();
    // The focus is asked for and then confirmed, since a key sent to a view without it would prove
    // nothing.
    return QApplication::focusWidget() == view;
  }

  // Runs Goto1Click (the modal dialog) with what the user does inside it.
  static void RunModal(TChildForm* view, const std::function<void()>& inside) {
    bool ran = false;
    // Queued before the dialog opens, so it runs inside the modal loop that Goto1Click starts.
    // References to locals are valid there because Goto1Click does not return until the dialog has
    // closed.
    QTimer::singleShot(0, GotoForm, [&] {
      ran = true;
      EXPECT_TRUE(GotoForm->isVisible());
      EXPECT_TRUE(GotoForm->isModal());
      // The keyboard reaches the dialog once the window system has activated it.
      EXPECT_TRUE(test::Activate(GotoForm));
      inside();
    });
    // Only a fault leaves the dialog open this long; close it so the test ends.
    QTimer::singleShot(10000, GotoForm, [] {
      if (GotoForm->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        GotoForm->reject();
      }
    });
    // Blocks until `inside` or the guard closes the dialog.
    view->Goto1Click();
    // Without this, a Goto1Click that returned without opening the dialog would pass with none of
    // the inner checks made.
    EXPECT_TRUE(ran);
    EXPECT_FALSE(GotoForm->isVisible());
  }
};

TEST_F(GotoFormTest, DialogAndMenuItemsAsTheUserSeesThem) {
  EXPECT_EQ(GotoForm->windowTitle(), QStringLiteral("Εύρεση με διεύθυνση offset"));
  EXPECT_EQ(GotoForm->size(), QSize(330, 122));
  // Equal minimum and maximum sizes keep the user from resizing the window.
  EXPECT_EQ(GotoForm->minimumSize(), GotoForm->maximumSize());  // fixed border
  EXPECT_EQ(GotoForm->RadixGroup->title(), QStringLiteral("Βάση "));
  EXPECT_EQ(Radix(0)->text(), QStringLiteral("16"));
  EXPECT_EQ(Radix(1)->text(), QStringLiteral("10"));
  EXPECT_TRUE(Radix(0)->isChecked());
  EXPECT_EQ(Radix(0)->y(), Radix(1)->y());  // two columns
  EXPECT_EQ(GotoForm->RadixIndex(), 0);
  EXPECT_EQ(GotoForm->OffsetBox->title(), QStringLiteral("Offset"));
  EXPECT_EQ(GotoForm->GotoEdit->parentWidget(), GotoForm->OffsetBox);
  EXPECT_TRUE(QFontInfo(GotoForm->GotoEdit->font()).fixedPitch());
  EXPECT_EQ(GotoForm->MethodGroup->title(), QStringLiteral("Τρόπος"));
  EXPECT_EQ(Method(0)->text(), QStringLiteral("&Απόλυτος"));
  EXPECT_EQ(Method(1)->text(), QStringLiteral("&Σχετικός"));
  EXPECT_TRUE(Method(0)->isChecked());
  EXPECT_EQ(GotoForm->MethodIndex(), 0);
  EXPECT_EQ(GotoForm->GoButton->text(), QStringLiteral("Εύρεση"));
  EXPECT_EQ(GotoForm->CancelButton->text(), QStringLiteral("Άκυρο"));
  EXPECT_TRUE(GotoForm->GotoEdit->text().isEmpty());

  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Goto1->text(), QStringLiteral("&Εύρεση με διεύθυνση offset..."));
  EXPECT_EQ(view->Goto1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_EQ(view->GotoAgain1->text(), QStringLiteral("Εύρεση &ξανά "));
  EXPECT_EQ(view->GotoAgain1->shortcut(), QKeySequence(Qt::Key_F3));
  // The shortcuts belong to these two actions, so the Edit menu has to hold the same objects and
  // not copies with the same text.
  EXPECT_TRUE(view->Edit1->actions().contains(view->Goto1));
  EXPECT_TRUE(view->Edit1->actions().contains(view->GotoAgain1));
}

TEST_F(GotoFormTest, TypedKeysAreFilteredByTheBase) {
  struct Case {
    int radix;
    const char* typed;
    const char* text;
  };
  // Characters outside the base are dropped one by one and the rest goes on: "1a2g3f" loses only
  // the g. Letters come out in upper case. The limit counts accepted characters, so "9876543210"
  // stops after 98765432. A minus cannot be typed, although a pasted one is read.
  const Case cases[] = {
      {0, "1a2g3f", "1A23F"},
      {0, "xyz09-", "09"},
      {0, "abcdefabc", "ABCDEFAB"},  // 8 characters at most
      {0, "123456789", "12345678"},
      {0, "DeadBeef", "DEADBEEF"},
      {1, "1a2b3", "123"},
      {1, "-12+", "12"},
      {1, "9876543210", "98765432"},
  };
  ShowDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.radix << " typed " << c.typed);
    // Cleared before the base is set, or the text of the last case would be converted and the new
    // keys added to it.
    GotoForm->GotoEdit->clear();
    GotoForm->SetRadixIndex(c.radix);
    QTest::keyClicks(GotoForm->GotoEdit, QString::fromLatin1(c.typed));
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(GotoFormTest, BackspaceEditingKeysAndControlCharacters) {
  ShowDialog();
  QLineEdit* edit = GotoForm->GotoEdit;
  QTest::keyClicks(edit, QStringLiteral("12ab"));
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(Text(), "12A");
  QTest::keyClick(edit, Qt::Key_Home);
  // Home and Delete take the 1 from "12A", and the f typed at the start gives "F2A". Delete
  // carries a control character here, so a filter looking only at the character would swallow it.
  Type(edit, Qt::Key_Delete, Qt::NoModifier, QChar(0x7F));  // as X11 delivers it
  QTest::keyClicks(edit, QStringLiteral("f"));
  EXPECT_EQ(Text(), "F2A");

  // At 8 characters a typed one replacing the selection still fits.
  edit->setText(QStringLiteral("12345678"));
  edit->selectAll();
  // Eight characters are in the box, but all are selected; the length that counts is the one left
  // after the selection is replaced.
  QTest::keyClicks(edit, QStringLiteral("c"));
  EXPECT_EQ(Text(), "C");

  // Ctrl+V, Ctrl+A and Ctrl+C type control characters: all discarded, and
  // nothing is pasted.
  QApplication::clipboard()->setText(QStringLiteral("777"));
  Type(edit, Qt::Key_V, Qt::ControlModifier, QChar(0x16));
  Type(edit, Qt::Key_A, Qt::ControlModifier, QChar(0x01));
  Type(edit, Qt::Key_C, Qt::ControlModifier, QChar(0x03));
  EXPECT_EQ(Text(), "C");
  // Characters outside ASCII are no digits.
  Type(edit, Qt::Key_unknown, Qt::NoModifier, QChar(0x03B1));
  EXPECT_EQ(Text(), "C");
}

TEST_F(GotoFormTest, TabAndEscWorkAsInEveryDialog) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  // An offset away from both ends and from the 16 that "10" stands for, so an unwanted move would
  // show.
  view->MoveTo(5000);
  // Esc closes the dialog from the box and from any other control; Tab and
  // Shift+Tab leave the box. Each key carries the character X11 gives it.
  RunModal(view, [] {
    ASSERT_EQ(QApplication::focusWidget(), GotoForm->GotoEdit);
    Type(GotoForm->GotoEdit, Qt::Key_Tab, Qt::NoModifier, QChar('\t'));
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, GotoForm->GotoEdit);
    EXPECT_TRUE(GotoForm->isAncestorOf(next));
    Type(next, Qt::Key_Backtab, Qt::ShiftModifier, QChar('\t'));
    EXPECT_EQ(QApplication::focusWidget(), GotoForm->GotoEdit);
    // Esc must discard the move but not the text, so a valid number is typed before it.
    QTest::keyClicks(kFocus, QStringLiteral("10"));
    Type(GotoForm->GotoEdit, Qt::Key_Escape, Qt::NoModifier, QChar(0x1B));
  });
  EXPECT_EQ(GotoForm->result(), QDialog::Rejected);
  EXPECT_EQ(view->Offset, 5000);
  EXPECT_EQ(Text(), "10");

  RunModal(view, [] {
    // The same key from a radio button, which does not pass through the box's key filter.
    Method(1)->setFocus();
    Type(Method(1), Qt::Key_Escape, Qt::NoModifier, QChar(0x1B));
  });
  EXPECT_EQ(GotoForm->result(), QDialog::Rejected);
  EXPECT_EQ(view->Offset, 5000);
}

TEST_F(GotoFormTest, ShowingTheDialogReadiesTheBoxForTyping) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  // The box has the focus with its last text selected: what is typed replaces it.
  for (const char* typed : {"4000", "1A"}) {
    SCOPED_TRACE(typed);
    RunModal(view, [typed] {
      EXPECT_EQ(QApplication::focusWidget(), GotoForm->GotoEdit);
      EXPECT_EQ(GotoForm->GotoEdit->selectedText(), GotoForm->GotoEdit->text());
      QTest::keyClicks(kFocus, QString::fromLatin1(typed));
      QTest::keyClick(kFocus, Qt::Key_Return);
    });
    EXPECT_EQ(GotoForm->result(), QDialog::Accepted);
    // The base is still 16, so the moves go to 16,384 and then 26.
    EXPECT_EQ(view->Offset, QString::fromLatin1(typed).toInt(nullptr, 16));
  }
}

TEST_F(GotoFormTest, PastedTextBringsAtMostEightCharactersIntoTheBox) {
  struct Case {
    const char* before;
    int selectFrom, selectLength;  // -1: no selection, the cursor at the end
    const char* pasted;
    const char* after;
  };
  // Room is eight less what stays around the selection: "123456" with two selected keeps four and
  // takes ABCD. The digit filter does not apply to pasted text, so G and H come in and are judged
  // only when the text is read.
  const Case cases[] = {
      {"", -1, 0, "123456789ABC", "12345678"},
      {"12", -1, 0, "ABCDEFGHIJ", "12ABCDEF"},
      {"12345678", -1, 0, "9", "12345678"},
      {"1234", 0, 4, "ABCDEFGHIJ", "ABCDEFGH"},   // the selection is replaced
      {"123456", 2, 2, "ABCDEF", "12ABCD56"},    // the part kept around it counts
      {"2147483647", -1, 0, "1", "2147483647"},  // a longer converted text takes none
      {"", -1, 0, "0xZZ", "0xZZ"},               // short text comes in as it stands
  };
  ShowDialog();
  QLineEdit* edit = GotoForm->GotoEdit;
  // By the keyboard (Shift+Insert) and by the context menu's Paste.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Shift+Insert", [edit] { QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier); }},
      {"context menu", [edit] { edit->paste(); }},
  };
  for (const auto& [how, paste] : ways) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << how << ": " << c.before << " + " << c.pasted);
      edit->setText(QString::fromLatin1(c.before));
      if (c.selectFrom >= 0)
        edit->setSelection(c.selectFrom, c.selectLength);
      else
        edit->end(false);
      QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
      paste();
      EXPECT_EQ(Text(), c.after);
    }
  }
}

TEST_F(GotoFormTest, SwitchingTheBaseConvertsTheText) {
  struct Step {
    int radix;
    const char* text;
  };
  struct Case {
    const char* typed;
    std::vector<Step> steps;
  };
  // Hex covers the full 32 bits and is read as signed, so FFFFFFFF becomes -1 and turns back into
  // the same digits. Leading zeros are lost, as "00ff" shows, because the text is made anew from
  // the number.
  const Case cases[] = {
      {"FF", {{1, "255"}, {0, "FF"}}},
      {"00ff", {{1, "255"}, {0, "FF"}}},
      {"FFFFFFFF", {{1, "-1"}, {0, "FFFFFFFF"}}},
      {"7FFFFFFF", {{1, "2147483647"}, {0, "7FFFFFFF"}}},
      {"80000000", {{1, "-2147483648"}, {0, "80000000"}}},
      {"0", {{1, "0"}, {0, "0"}}},
      {"FF", {{0, "FF"}, {1, "255"}, {1, "255"}}},  // the selected base again: no change
      {"", {{1, ""}, {0, ""}}},
  };
  ShowDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << c.typed);
    GotoForm->SetRadixIndex(0);
    GotoForm->GotoEdit->clear();
    QTest::keyClicks(GotoForm->GotoEdit, QString::fromLatin1(c.typed));
    for (const Step& s : c.steps) {
      // Clicked as the user would, so the button's own signal does the conversion; clicking the
      // selected base must not convert a second time.
      QTest::mouseClick(Radix(s.radix), Qt::LeftButton);
      EXPECT_EQ(GotoForm->RadixIndex(), s.radix);
      EXPECT_EQ(Text(), s.text);
    }
  }
  // The empty box took part in the steps above, so this also shows that switching with no text is
  // not a conversion error.
  EXPECT_TRUE(Scripted().Messages.empty());

  // The longer converted text stays whole; typing does not lengthen it.
  GotoForm->SetRadixIndex(0);
  // In decimal this has ten digits, above the eight that can be typed. The box must not cut it,
  // yet refuses an eleventh and still lets Backspace shorten it.
  GotoForm->GotoEdit->setText(QStringLiteral("7FFFFFFF"));
  QTest::mouseClick(Radix(1), Qt::LeftButton);
  QTest::keyClick(GotoForm->GotoEdit, Qt::Key_End);
  QTest::keyClicks(GotoForm->GotoEdit, QStringLiteral("1"));
  EXPECT_EQ(Text(), "2147483647");
  QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Backspace);
  EXPECT_EQ(Text(), "214748364");

  // A decimal text typed after the switch is read as decimal.
  GotoForm->GotoEdit->clear();
  QTest::mouseClick(Radix(1), Qt::LeftButton);
  QTest::keyClicks(GotoForm->GotoEdit, QStringLiteral("4096"));
  QTest::mouseClick(Radix(0), Qt::LeftButton);
  EXPECT_EQ(Text(), "1000");
  // The switch also leaves the number it read in GotoValue: decimal 4096, shown as hex 1000.
  EXPECT_EQ(GotoForm->GotoValue, 4096);
}

TEST_F(GotoFormTest, GoMovesAbsoluteOrRelativeAndClamps) {
  struct Case {
    const char* file;
    int radix, method;
    int32_t start;
    const char* text;
    int32_t value, expected;
  };
  // `value` is the number read, before the method is applied; `expected` is the offset after
  // clamping. FFFFFFF0 is -16, so from 1000 the relative move ends at 984. 63,400 + 100 passes the
  // end at 63,488 and stops there, and for the .smc image 1000 - 600 = 400 is raised to 512.
  // 60,000 plus INT32_MAX does not fit in 32 bits, so the sum must not be formed in them.
  const Case cases[] = {
      {"g.bin", 0, 0, 5000, "10", 16, 16},
      {"g.bin", 1, 0, 5000, "10", 10, 10},
      {"g.bin", 0, 0, 5000, "FFFFFF", 0xFFFFFF, kMax},
      {"g.bin", 1, 0, 5000, "-5", -5, 0},
      {"g.bin", 0, 0, 5000, "80000000", INT32_MIN, 0},
      {"g.bin", 0, 0, 5000, "F800", 0xF800, kMax},
      {"g.bin", 0, 1, 1000, "FFFFFFF0", -16, 984},
      {"g.bin", 1, 1, 1000, "-16", -16, 984},
      {"g.bin", 1, 1, 1000, "100", 100, 1100},
      {"g.bin", 0, 1, 60000, "7FFFFFFF", INT32_MAX, kMax},  // no overflow on the way
      {"g.bin", 0, 1, 60000, "80000000", INT32_MIN, 0},
      {"g.bin", 1, 1, 63400, "100", 100, kMax},
      {"g.smc", 0, 0, 5000, "10", 16, 512},  // SNES: minimum 512
      {"g.smc", 1, 1, 1000, "-600", -600, 512},
      {"g.smc", 0, 0, 5000, "FFFF", 0xFFFF, 0x10000 - 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " base " << c.radix << " method " << c.method
                                    << " from " << c.start << " text " << c.text);
    TChildForm* view = Open(c.file, test::RandomBytes(0x10000, 22));
    ASSERT_NE(view, nullptr);
    view->MoveTo(c.start);
    ASSERT_EQ(view->Offset, c.start);
    view->SelShown = true;
    // The text goes in last. Set earlier, it would be converted by a change of base and no longer
    // be the one in the table.
    GotoForm->GotoEdit->clear();
    GotoForm->SetRadixIndex(c.radix);
    GotoForm->SetMethodIndex(c.method);
    GotoForm->GotoEdit->setText(QString::fromLatin1(c.text));
    GotoForm->GoButtonClick();
    EXPECT_EQ(GotoForm->GotoValue, c.value);
    EXPECT_EQ(view->Offset, c.expected);
    EXPECT_EQ(view->ScrollBar->value(), c.expected);
    // A move hides the selection. No case here ends where it began, so it must be hidden after
    // each.
    EXPECT_EQ(view->SelShown, c.expected == c.start);
    EXPECT_EQ(Panel(1), OffsetPanel(c.expected));
    EXPECT_FALSE(GotoForm->isVisible());
    EXPECT_TRUE(Scripted().Messages.empty());
    // The file names repeat, so each view is closed before the next pass.
    Close(view);
  }
}

TEST_F(GotoFormTest, F3RepeatsTheLastGoTo) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  view->MoveTo(1000);
  GotoForm->SetMethodIndex(1);
  // A relative step of -16, so each repeat shows as a new offset: 984, 968, 952, 936. They are
  // reached by Go, the handler, the menu action and the key in turn.
  GotoForm->GotoEdit->setText(QStringLiteral("FFFFFFF0"));
  GotoForm->GoButtonClick();
  EXPECT_EQ(view->Offset, 984);
  view->GotoAgain1Click();
  EXPECT_EQ(view->Offset, 968);
  view->GotoAgain1->trigger();
  EXPECT_EQ(view->Offset, 952);
  // The remaining steps need real keyboard focus; what was checked before this line still counts.
  if (!Focus(view)) GTEST_SKIP() << "no window activation here";
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(view->Offset, 936);
  EXPECT_EQ(Panel(1), "Offset: 000003A8 (1%)");
  EXPECT_EQ(Text(), "FFFFFFF0");

  // Absolute: F3 goes back to the same offset.
  GotoForm->SetMethodIndex(0);
  GotoForm->GotoEdit->setText(QStringLiteral("400"));
  GotoForm->GoButtonClick();
  // Moves away first, as an absolute repeat from 0x400 itself would change nothing and prove
  // nothing.
  view->MoveTo(5000);
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(view->Offset, 0x400);
}

TEST_F(GotoFormTest, OneDialogServesEveryViewAndTheActiveOneMoves) {
  TChildForm* first = OpenPlain("first.bin");
  ASSERT_NE(first, nullptr);
  TChildForm* second = OpenPlain("second.bin");
  ASSERT_NE(second, nullptr);
  // The view opened last is the active one, and the dialog's move goes to that view.
  ASSERT_EQ(MainForm->ActiveMDIChild(), second);
  first->MoveTo(3000);
  second->MoveTo(7000);
  GotoForm->SetRadixIndex(1);
  GotoForm->SetMethodIndex(1);
  // Text set straight into the box is enough for F3; Go need not have been pressed first.
  GotoForm->GotoEdit->setText(QStringLiteral("256"));
  second->GotoAgain1Click();
  EXPECT_EQ(second->Offset, 7256);
  EXPECT_EQ(first->Offset, 3000);

  MainForm->MdiArea->setActiveSubWindow(MainForm->SubWindowOf(first));
  ASSERT_EQ(MainForm->ActiveMDIChild(), first);
  first->GotoAgain1Click();
  EXPECT_EQ(first->Offset, 3256);
  EXPECT_EQ(second->Offset, 7256);
}

TEST_F(GotoFormTest, WithoutAViewGoDoesNothing) {
  GotoForm->GotoEdit->setText(QStringLiteral("10"));
  // A marker value: if it is still there, Go returned before it read the text, although "10" is a
  // valid number.
  GotoForm->GotoValue = 77;
  GotoForm->GoButtonClick();
  EXPECT_EQ(GotoForm->GotoValue, 77);
  EXPECT_TRUE(Scripted().Messages.empty());
}

TEST_F(GotoFormTest, EmptyBoxMakesGoEnterAndF3DoNothing) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  view->MoveTo(5000);
  // The marker shows later that none of the ways tried below stored a number.
  GotoForm->GotoValue = 77;

  view->GotoAgain1Click();
  EXPECT_EQ(view->Offset, 5000);

  ShowDialog();
  QTest::mouseClick(GotoForm->GoButton, Qt::LeftButton);
  // Go with an empty box neither closes the dialog nor reports an error, so the user can go on
  // typing.
  EXPECT_TRUE(GotoForm->isVisible());
  QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Return);
  EXPECT_TRUE(GotoForm->isVisible());
  EXPECT_EQ(view->Offset, 5000);
  GotoForm->hide();

  // No skip here, because the checks after it hold without keyboard focus as well.
  if (Focus(view)) {
    QTest::keyClick(view, Qt::Key_F3);
    EXPECT_EQ(view->Offset, 5000);
  }
  EXPECT_EQ(GotoForm->GotoValue, 77);
  EXPECT_TRUE(Scripted().Messages.empty());
}

TEST_F(GotoFormTest, PastedNonNumberReportsAConversionErrorAndMovesNothing) {
  struct Case {
    int radix;
    const char* text;
    const char* message;
  };
  // In base 16 the text is read with 0x put before it, and the message shows that form. A minus is
  // therefore refused in hex but read in decimal. 2147483648 is one above the largest signed
  // 32-bit number and is refused in decimal, while hex 80000000 wraps to the smallest.
  const Case cases[] = {
      {0, "ZZ", "'0xZZ' is not a valid integer value"},
      {0, "12 3", "'0x12 3' is not a valid integer value"},
      {0, "-1", "'0x-1' is not a valid integer value"},
      {1, "12a", "'12a' is not a valid integer value"},
      {1, "2147483648", "'2147483648' is not a valid integer value"},
      {1, "-", "'-' is not a valid integer value"},
  };
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  ShowDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scripted().Messages.clear();
    view->MoveTo(5000);
    // Set so the check below can tell a refused number from a move, which would hide it.
    view->SelShown = true;
    GotoForm->GotoEdit->clear();
    GotoForm->SetRadixIndex(c.radix);
    GotoForm->GotoValue = 77;
    // setText goes past the key filter, so characters that cannot be typed reach the conversion.
    GotoForm->GotoEdit->setText(QString::fromLatin1(c.text));
    QTest::mouseClick(GotoForm->GoButton, Qt::LeftButton);
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    EXPECT_EQ(Scripted().Messages[0].Text.toStdString(), c.message);
    EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Scripted().Messages[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(view->Offset, 5000);
    EXPECT_TRUE(view->SelShown);
    EXPECT_EQ(GotoForm->GotoValue, 77);
    EXPECT_TRUE(GotoForm->isVisible());
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(GotoFormTest, TextPastedWithShiftInsertIsReadAsItStands) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  view->MoveTo(5000);
  ShowDialog();
  QApplication::clipboard()->setText(QStringLiteral("0xZZ"));
  QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_EQ(Text(), "0xZZ");
  QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Return);
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  // The prefix is added without looking for one already there, so it appears twice in the message.
  EXPECT_EQ(Scripted().Messages[0].Text, QStringLiteral("'0x0xZZ' is not a valid integer value"));
  EXPECT_EQ(view->Offset, 5000);
  EXPECT_TRUE(GotoForm->isVisible());
}

TEST_F(GotoFormTest, BaseSwitchWithANonNumberReportsAndKeepsTheText) {
  struct Case {
    int from;
    const char* text;
    const char* message;
  };
  // Nine hex digits need more than 32 bits and are refused, not cut. The conversion reads in the
  // base being left, so hex texts carry the prefix in the message and decimal ones do not.
  const Case cases[] = {
      {0, "ZZ", "'0xZZ' is not a valid integer value"},
      {0, "123456789", "'0x123456789' is not a valid integer value"},
      {1, "12a", "'12a' is not a valid integer value"},
      {1, "99999999999", "'99999999999' is not a valid integer value"},
  };
  ShowDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Scripted().Messages.clear();
    GotoForm->GotoEdit->clear();
    GotoForm->SetRadixIndex(c.from);
    GotoForm->GotoEdit->setText(QString::fromLatin1(c.text));
    // 1 - from is the index of the other base, and the click on it starts the conversion.
    QTest::mouseClick(Radix(1 - c.from), Qt::LeftButton);
    ASSERT_EQ(Scripted().Messages.size(), 1u);
    EXPECT_EQ(Scripted().Messages[0].Text.toStdString(), c.message);
    EXPECT_EQ(Scripted().Messages[0].Caption, QStringLiteral("Vorbelle"));
    EXPECT_EQ(Scripted().Messages[0].Flags, MB_OK | MB_ICONERROR);
    // The text is still what the user entered, so it can be corrected.
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(GotoFormTest, ModalDialogTypedAndConfirmed) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  view->MoveTo(5000);

  // Εύρεση closes the dialog with OK.
  RunModal(view, [] {
    QTest::keyClicks(GotoForm->GotoEdit, QStringLiteral("1a2b"));
    QTest::mouseClick(GotoForm->GoButton, Qt::LeftButton);
  });
  EXPECT_EQ(GotoForm->result(), QDialog::Accepted);
  EXPECT_EQ(view->Offset, 0x1A2B);
  // 0x1A2B is 6699, and 6699 * 100 / 65536 is cut to 10.
  EXPECT_EQ(Panel(1), "Offset: 00001A2B (10%)");

  // The dialog keeps its text, base and method; Enter confirms too.
  RunModal(view, [] {
    EXPECT_EQ(Text(), "1A2B");
    QTest::mouseClick(Radix(1), Qt::LeftButton);
    EXPECT_EQ(Text(), "6699");
    QTest::mouseClick(Method(1), Qt::LeftButton);
    // The click on the radio button took the focus, so it is given back before the keys. Two
    // Backspaces at the end turn 6699 into 66.
    GotoForm->GotoEdit->setFocus();
    QTest::keyClick(GotoForm->GotoEdit, Qt::Key_End);
    QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Backspace);
    QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Backspace);
    QTest::keyClick(GotoForm->GotoEdit, Qt::Key_Return);  // relative 66
  });
  EXPECT_EQ(GotoForm->result(), QDialog::Accepted);
  // The relative 66 is added to where the first round ended: 6699 + 66 = 6765.
  EXPECT_EQ(view->Offset, 0x1A2B + 66);

  // Άκυρο closes it and nothing moves; the text stays.
  RunModal(view, [] {
    EXPECT_EQ(Text(), "66");
    EXPECT_EQ(GotoForm->RadixIndex(), 1);
    EXPECT_EQ(GotoForm->MethodIndex(), 1);
    // End drops the selection made when the dialog was shown; otherwise the 0 would replace the 66
    // and not make it 660.
    QTest::keyClick(GotoForm->GotoEdit, Qt::Key_End);
    QTest::keyClicks(GotoForm->GotoEdit, QStringLiteral("0"));
    QTest::mouseClick(GotoForm->CancelButton, Qt::LeftButton);
  });
  EXPECT_EQ(GotoForm->result(), QDialog::Rejected);
  EXPECT_EQ(view->Offset, 0x1A2B + 66);
  EXPECT_EQ(Text(), "660");

  // A conversion error keeps the dialog open until the user cancels.
  RunModal(view, [] {
    GotoForm->GotoEdit->setText(QStringLiteral("6x"));
    QTest::mouseClick(GotoForm->GoButton, Qt::LeftButton);
    EXPECT_TRUE(GotoForm->isVisible());
    // The failed Go left the dialog open, so the modal loop ends only through this click.
    QTest::mouseClick(GotoForm->CancelButton, Qt::LeftButton);
  });
  ASSERT_EQ(Scripted().Messages.size(), 1u);
  EXPECT_EQ(Scripted().Messages[0].Text, QStringLiteral("'6x' is not a valid integer value"));
  EXPECT_EQ(view->Offset, 0x1A2B + 66);
}

TEST_F(GotoFormTest, CtrlGOpensTheDialogFromTheView) {
  TChildForm* view = OpenPlain();
  ASSERT_NE(view, nullptr);
  if (!Focus(view)) GTEST_SKIP() << "no window activation here";
  bool shown = false;
  // The keys go where the keyboard sends them: to the focus widget.
  QTimer::singleShot(0, GotoForm, [&] {
    // Only noted here and checked after the loop, so that the keys which close the dialog are sent
    // in either case.
    shown = GotoForm->isVisible() && test::Activate(GotoForm);
    QTest::keyClicks(kFocus, QStringLiteral("800"));
    QTest::keyClick(kFocus, Qt::Key_Return);
  });
  QTimer::singleShot(10000, GotoForm, [] { GotoForm->reject(); });  // guard against a hang
  QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(GotoForm->isVisible());
  // "800" is read in base 16, the dialog's base at the start, so the view moves to 2048.
  EXPECT_EQ(view->Offset, 0x800);
}

}  // namespace
}  // namespace vorbelle
