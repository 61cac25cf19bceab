// The real program's message boxes: icon, buttons and the answer of each way out.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <bit>
#include <functional>
#include <memory>

#include "platform/platform.h"
#include "platform/qt_platform.h"

namespace vorbelle {
namespace {

using Buttons = QMessageBox::StandardButtons;

// One row of expectations for a flag combination. Two tests walk the same rows: one compares the
// box as built, the other the answer of each way out, so a new row is covered by both.
struct Kind {
  const char* name;
  unsigned flags;
  Buttons buttons;
  QMessageBox::Icon icon;
  int escape;  // the answer of Esc and the close box
};

// The answer of Esc depends on which buttons exist: IDCANCEL with a Cancel button, IDNO with only
// Yes and No, and IDOK when OK is the only button. The icon has no part in it: "yes/no" and
// "yes/no error" both leave with IDNO.
const Kind kKinds[] = {
    {"yes/no/cancel", MB_YESNOCANCEL | MB_ICONQUESTION,
     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question, IDCANCEL},
    {"yes/no", MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No,
     QMessageBox::Question, IDNO},
    {"ok error", MB_OK | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical, IDOK},
    {"ok warning", MB_OK | MB_ICONWARNING, QMessageBox::Ok, QMessageBox::Warning, IDOK},
    {"ok", MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, IDOK},
    {"yes/no error", MB_YESNO | MB_ICONERROR, QMessageBox::Yes | QMessageBox::No,
     QMessageBox::Critical, IDNO},
};

// The expected answer of a clicked button, kept apart from MessageBoxAnswer so that the test does
// not check that function against itself. Ok takes the default branch, so a button added to the
// table needs a case of its own or it counts as IDOK.
int AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
  }
}

TEST(QtMessageBox, ShowsTheIconButtonsTextAndCaptionOfItsFlags) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<QMessageBox> box(
        BuildMessageBox(QStringLiteral("Να αποθηκευτεί;"), QStringLiteral("Vorbelle"), k.flags));
    EXPECT_EQ(box->text(), QStringLiteral("Να αποθηκευτεί;"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Vorbelle"));
    EXPECT_EQ(box->icon(), k.icon);
    EXPECT_EQ(box->standardButtons(), k.buttons);
    // Each standard button is one bit, so the number of set bits is the number of buttons: three
    // for yes/no/cancel. This also catches a button added outside the standard set, which
    // standardButtons() does not report.
    EXPECT_EQ(box->buttons().size(), qsizetype(std::popcount(unsigned(k.buttons.toInt()))));
  }
}

// A box without a caption shows a blank title bar. Qt gives the window system
// the program's name for a window whose title is empty, so the title the
// window carries must not be empty, only blank.
TEST(QtMessageBox, AnEmptyCaptionLeavesTheTitleBarBlank) {
  // A null QString and an empty one that is not null are different values in Qt, so both go
  // through.
  for (const QString& caption : {QString(), QStringLiteral("")}) {
    std::unique_ptr<QMessageBox> box(
        BuildMessageBox(QStringLiteral("Η εικόνα δεν ανοίγει. "), caption, MB_OK | MB_ICONERROR));
    box->show();
    // A widget gets its window handle only once its native window exists, hence the show() first.
    // The title is read from that handle because it is what the window system receives.
    ASSERT_NE(box->windowHandle(), nullptr);
    const QString shown = box->windowHandle()->title();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.trimmed().isEmpty()) << shown.toStdString();
    box->hide();
  }
}

TEST(QtMessageBox, EveryWayOutGivesItsAnswer) {
  // The three exits that press no button. They act on a box opened with show(), not exec(), so
  // each runs directly from the test and needs no event loop or timer.
  const std::pair<const char*, std::function<void(QMessageBox&)>> exits[] = {
      {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
      {"reject", [](QMessageBox& box) { box.reject(); }},
      {"close box", [](QMessageBox& box) { box.close(); }},
  };
  for (const Kind& k : kKinds) {
    for (const auto& [how, leave] : exits) {
      SCOPED_TRACE(testing::Message() << k.name << ", " << how);
      std::unique_ptr<QMessageBox> box(
          BuildMessageBox(QStringLiteral("t"), QStringLiteral("Vorbelle"), k.flags));
      box->show();
      ASSERT_TRUE(box->isVisible());
      leave(*box);
      EXPECT_FALSE(box->isVisible());
      EXPECT_EQ(MessageBoxAnswer(*box, k.flags), k.escape);
    }
    for (QMessageBox::StandardButton button :
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok}) {
      // Clicks only the buttons this kind has; button() returns null for the others. "yes/no" gets
      // two rounds here, "ok" one.
      if (!k.buttons.testFlag(button)) continue;
      SCOPED_TRACE(testing::Message() << k.name << ", button 0x" << std::hex << button);
      std::unique_ptr<QMessageBox> box(
          BuildMessageBox(QStringLiteral("t"), QStringLiteral("Vorbelle"), k.flags));
      box->show();
      QTest::mouseClick(box->button(button), Qt::LeftButton);
      EXPECT_FALSE(box->isVisible());
      EXPECT_EQ(MessageBoxAnswer(*box, k.flags), AnswerOf(button));
    }
  }
}

// The platform's MessageBox runs the box modally and returns the answer.
TEST(QtMessageBox, ModalBoxReturnsTheAnswer) {
  struct Case {
    unsigned flags;
    std::function<void(QMessageBox&)> act;
    int answer;
  };
  const auto esc = [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); };
  // Makes an action for later. The inner lambda copies the button, since the parameter is gone by
  // the time the action runs.
  const auto click = [](QMessageBox::StandardButton button) {
    return [button](QMessageBox& b) { QTest::mouseClick(b.button(button), Qt::LeftButton); };
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION, esc, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, esc, IDNO},
      {MB_YESNO | MB_ICONQUESTION, click(QMessageBox::Yes), IDYES},
      {MB_YESNOCANCEL | MB_ICONQUESTION, click(QMessageBox::No), IDNO},
      {MB_OK | MB_ICONERROR, [](QMessageBox& b) { b.close(); }, IDOK},
  };
  QtPlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    bool shown = false;
    // MessageBox below blocks, so the action is queued first and runs inside the box's own event
    // loop. The references it captures stay valid because the call has not returned by then.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->isVisible() && box->windowTitle() == QStringLiteral("Vorbelle");
      c.act(*box);
    });
    // Being local to the round, the timer is destroyed with it and cannot fire into the box of the
    // next case.
    QTimer guard;  // only a fault leaves the box open this long
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* open = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "the box stayed open";
        open->close();
      }
    });
    guard.start(10000);
    EXPECT_EQ(platform.MessageBox(QStringLiteral("t"), QStringLiteral("Vorbelle"), c.flags),
              c.answer);
    // Still false if the action never ran or met a box that was hidden or had another caption, so
    // a right answer alone does not pass.
    EXPECT_TRUE(shown);
  }
}

}  // namespace
}  // namespace vorbelle
