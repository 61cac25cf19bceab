/*
 * Reads an offset typed in hex or decimal and scrolls the active view to it, absolutely or
 * relative to where the view stands. Key presses in the edit pass eventFilter and GotoEditKeyPress
 * before the edit sees them; text inserted otherwise, as by the context menu, is only cut to
 * length by LimitEditedText and judged when ReadGotoNumber parses it. The radio buttons hold the
 * chosen base and shownRadix_ the one the text is written in; RadixGroupClick converts the text
 * and brings the two together.
 */
#include "view/goto_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "view/goto_number.h"

namespace vorbelle {

TGotoForm* GotoForm = nullptr;

namespace {

// Button ids count up from 0 in the order of items, so that order fixes what RadixIndex and
// MethodIndex return. items must not be empty: the first button is checked at the end.
QGroupBox* RadioGroup(QWidget* parent, const char* caption, QButtonGroup* buttons,
                      std::initializer_list<const char*> items, bool twoColumns, QRect at) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setGeometry(at);
  QBoxLayout* layout = twoColumns ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                  : static_cast<QBoxLayout*>(new QVBoxLayout(box));
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(QString::fromUtf8(item), box);
    buttons->addButton(radio, id++);
    layout->addWidget(radio);
  }
  buttons->button(0)->setChecked(true);
  return box;
}

int Base(int radixIndex) { return radixIndex == 0 ? 16 : 10; }

// Typing and pasting stop at 8 characters; a base switch may write more
// (-2147483648 has 11).
constexpr qsizetype kTypedLength = 8;
constexpr int kTextLength = 11;

}  // namespace

TGotoForm::TGotoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Εύρεση με διεύθυνση offset"));
  setFixedSize(330, 122);
  setModal(true);

  radixButtons_ = new QButtonGroup(this);
  RadixGroup = RadioGroup(this, "Βάση ", radixButtons_, {"16", "10"}, true, {8, 4, 120, 50});
  // idClicked comes from user clicks, not from setChecked, which is why SetRadixIndex calls the
  // handler itself.
  connect(radixButtons_, &QButtonGroup::idClicked, this, [this] { RadixGroupClick(); });

  OffsetBox = new QGroupBox(QStringLiteral("Offset"), this);
  OffsetBox->setGeometry(8, 58, 120, 56);
  GotoEdit = new QLineEdit(OffsetBox);
  QFont courier(QStringLiteral("Courier"));
  courier.setStyleHint(QFont::TypeWriter);
  GotoEdit->setFont(courier);
  GotoEdit->setGeometry(10, 22, 100, 24);
  GotoEdit->setMaxLength(kTextLength);  // the typing limit is kept by LimitEditedText
  GotoEdit->installEventFilter(this);
  // textEdited comes before textChanged: the limit still sees the text before the edit.
  connect(GotoEdit, &QLineEdit::textEdited, this, &TGotoForm::LimitEditedText);
  // Also runs for text set by the program, so a converted number becomes the base for judging the
  // next edit. Reading the edit itself picks up the text as LimitEditedText left it.
  connect(GotoEdit, &QLineEdit::textChanged, this, [this] { acceptedText_ = GotoEdit->text(); });

  methodButtons_ = new QButtonGroup(this);
  MethodGroup = RadioGroup(this, "Τρόπος", methodButtons_, {"&Απόλυτος", "&Σχετικός"}, false,
                           {136, 4, 100, 110});

  GoButton = new QPushButton(QStringLiteral("Εύρεση"), this);
  GoButton->setGeometry(246, 12, 75, 25);
  GoButton->setAutoDefault(false);
  CancelButton = new QPushButton(QStringLiteral("Άκυρο"), this);
  CancelButton->setGeometry(246, 44, 75, 25);
  CancelButton->setAutoDefault(false);
  connect(GoButton, &QPushButton::clicked, this, &TGotoForm::GoButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TGotoForm::CancelButtonClick);
}

int TGotoForm::RadixIndex() const { return radixButtons_->checkedId(); }
int TGotoForm::MethodIndex() const { return methodButtons_->checkedId(); }

void TGotoForm::SetRadixIndex(int index) {
  // Checked first, because RadixGroupClick reads the new base from the buttons.
  radixButtons_->button(index)->setChecked(true);
  RadixGroupClick();
}

// Needs no handler: the method is read only when GoButtonClick runs.
void TGotoForm::SetMethodIndex(int index) { methodButtons_->button(index)->setChecked(true); }

void TGotoForm::GoButtonClick() {
  TChildForm* view = MainForm->ActiveMDIChild();
  if (!view) return;
  const QString text = GotoEdit->text();
  if (text.isEmpty()) return;
  const std::string typed = text.toStdString();
  const int base = Base(RadixIndex());
  const std::optional<int32_t> value = ReadGotoNumber(typed, base);
  if (!value) {
    ShowException(QString::fromStdString(ConversionErrorText(typed, base)));
    return;
  }
  // Keeps the number as typed; the clamping to the scroll range affects only the target below.
  GotoValue = *value;
  const ScrollRange range = view->Range();
  // Hex has no sign, so a step back is entered as two's complement: from offset 256, a relative
  // FFFFFFF0 (-16) leads to 240, if the range allows it.
  view->MoveTo(GotoTarget(view->Offset, GotoValue, MethodIndex() == 1, range.Min, range.Max));
  if (isVisible()) done(QDialog::Accepted);
}

void TGotoForm::CancelButtonClick() { done(QDialog::Rejected); }

// key is both input and output: on true it may have been changed to upper case. Enter starts the
// search and is then discarded.
bool TGotoForm::GotoEditKeyPress(QChar& key) {
  if (key == QChar(8)) return true;
  if (key == QChar('\r') || key == QChar('\n')) {
    GoButtonClick();
    return false;
  }
  // Must precede the cast to char, which would cut U+0141 down to 0x41 and let it pass as 'A'.
  if (key.unicode() > 0x7F) return false;
  const char passed = GotoKeyFilter(char(key.unicode()), Base(RadixIndex()));
  if (!passed) return false;
  key = QChar(passed);
  return true;
}

namespace {

// Whether a key types a character, which the filter then judges. Delete (0x7F
// on Linux), Tab and Esc carry characters too, but edit, move the focus or
// close the dialog, as they do in any dialog.
bool TypesCharacter(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return false;
    default: return !key.text().isEmpty();
  }
}

}  // namespace

bool TGotoForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != GotoEdit || event->type() != QEvent::KeyPress)
    return QDialog::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  // Both Enter keys are consumed here, so the dialog does not also act on them.
  if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
    QChar enter('\r');
    GotoEditKeyPress(enter);
    return true;
  }
  if (!TypesCharacter(*keyEvent)) return false;  // movement and editing keys keep working
  const QString text = keyEvent->text();
  QChar key = text.front();
  if (!GotoEditKeyPress(key)) return true;
  // insert replaces a selection just as typing does; returning true keeps the lower-case original
  // from being entered as well.
  if (key != text.front()) {  // upper-cased: insert the changed character
    GotoEdit->insert(QString(key));
    return true;
  }
  return false;
}

// Shortens only the inserted part and keeps the text around it. Pasting 1234 after the C of ABCDEF
// gives ABC1234DEF: prefix 3, suffix 3, room 2, so ABC12DEF remains with the cursor at 5.
void TGotoForm::LimitEditedText() {
  const QString before = acceptedText_;
  const QString now = GotoEdit->text();
  if (now.size() <= kTypedLength || now.size() <= before.size()) return;
  // What the edit inserted lies between the parts that it kept on either side.
  qsizetype prefix = 0;
  while (prefix < before.size() && before[prefix] == now[prefix]) ++prefix;
  // The bound keeps suffix from counting characters already in prefix. With 11111111 and one more
  // 1 typed, prefix is 8 and suffix must stay 0, or inserted would turn negative.
  qsizetype suffix = 0;
  while (suffix < before.size() - prefix &&
         before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  const qsizetype inserted = now.size() - prefix - suffix;
  // Zero when the kept parts already exceed the limit: a digit typed after a converted 1234567890
  // is dropped and the ten characters stay.
  const qsizetype room = std::max<qsizetype>(0, kTypedLength - prefix - suffix);
  const qsizetype kept = std::min(inserted, room);
  // setText emits textChanged but not textEdited, so this does not call itself again. It also
  // moves the cursor to the end, hence the next line.
  GotoEdit->setText(now.left(prefix + kept) + now.right(suffix));
  GotoEdit->setCursorPosition(int(prefix + kept));
}

void TGotoForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Ready for typing: the last text is selected, so the new one replaces it.
  GotoEdit->setFocus(Qt::OtherFocusReason);
  GotoEdit->selectAll();
}

// Rewrites the text in the newly checked base with its value unchanged: FFFFFFFF becomes -1, and
// switching back restores it.
void TGotoForm::RadixGroupClick() {
  const int now = RadixIndex();
  // A click on the item already checked arrives here too and must not convert again.
  if (now == shownRadix_) return;
  const QString text = GotoEdit->text();
  if (text.isEmpty()) {
    shownRadix_ = now;
    return;
  }
  const int from = Base(shownRadix_);
  const std::optional<int32_t> value = ReadGotoNumber(text.toStdString(), from);
  // Pasted 1F under base 10 ends here when 16 is chosen: the message appears, the text stays, and
  // from then on it reads as 31.
  if (!value) {
    ShowException(QString::fromStdString(ConversionErrorText(text.toStdString(), from)));
    shownRadix_ = now;  // the text stays as it was
    return;
  }
  GotoValue = *value;
  GotoEdit->setText(QString::fromStdString(FormatGotoNumber(GotoValue, Base(now))));
  shownRadix_ = now;
}

}  // namespace vorbelle
