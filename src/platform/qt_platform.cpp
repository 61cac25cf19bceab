/*
 * Carries out the platform's requests with Qt's dialogs and turns their outcome into the answers
 * and fields the callers read. A modal request picks its owner window before the dialog opens,
 * runs the dialog, and gives the keyboard back to that owner at the end. Building a message box
 * and reading its answer are separate steps, so either can be used without running the box. Apart
 * from the tick clock, this code keeps nothing of its own between calls.
 */
#include "platform/qt_platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/file_filter.h"
#include "platform/file_list_locale.h"

namespace vorbelle {

QWidget* DialogOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // Takes the first main window in Qt's list, visible or not; without one the dialog has no
  // parent.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(window)) return window;
  return nullptr;
}

// Without a window manager nobody hands the keyboard back when a dialog
// closes: it falls to the root window and the keys of the next command go
// nowhere. The window that owned the dialog asks for it, as a window manager
// would give it.
void ReturnKeyboardTo(QWidget* owner) {
  if (owner && owner->isVisible() && !owner->isActiveWindow()) owner->activateWindow();
}

// The caller deletes the box, though an owner destroyed earlier would take it along as its child.
QMessageBox* BuildMessageBox(const QString& text, const QString& caption, unsigned flags) {
  auto* box = new QMessageBox(DialogOwner());
  // Qt hands the window system the program's name for a window whose title is
  // empty; one space keeps an empty caption's title bar blank.
  box->setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
  box->setText(text);
  // Icon and buttons sit in separate groups of four bits: 0x34 is MB_ICONWARNING (0x30) with
  // MB_YESNO (0x04).
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
  }
  // The Esc button of each set must agree with EscapeAnswer, which MessageBoxAnswer falls back on.
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box->setEscapeButton(QMessageBox::No);
      break;
    case MB_YESNOCANCEL:
      box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case MB_OKCANCEL:
      box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    default:
      box->setStandardButtons(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Ok);
      break;
  }
  // button() gives null for a button the set lacks, so one table serves every set. Ok is not
  // listed and keeps Qt's text.
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Yes, "&Ναι"}, {QMessageBox::No, "Ό&χι"}, {QMessageBox::Cancel, "Άκυρο"}};
  for (const auto& [button, caption] : captions)
    if (QAbstractButton* b = box->button(button)) b->setText(QString::fromUtf8(caption));
  return box;
}

int MessageBoxAnswer(const QMessageBox& box, unsigned flags) {
  // No clicked button means the box was not answered through one, so it counts as Esc.
  const QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return EscapeAnswer(flags);
  switch (box.standardButton(const_cast<QAbstractButton*>(clicked))) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Ok: return IDOK;
    default: return EscapeAnswer(flags);
  }
}

int ShowModal(QDialog& dialog) {
  // Taken before exec(), because the dialog itself becomes the active window while it runs.
  QWidget* owner = QApplication::activeWindow();
  if (!owner && dialog.parentWidget()) owner = dialog.parentWidget()->window();
  const int result = dialog.exec();
  ReturnKeyboardTo(owner);
  return result;
}

int QtPlatform::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  QMessageBox* box = BuildMessageBox(text, caption, flags);
  box->exec();
  // The answer and the owner are both read from the box, so they must be fetched before it is
  // deleted.
  const int answer = MessageBoxAnswer(*box, flags);
  QWidget* owner = box->parentWidget();
  delete box;
  ReturnKeyboardTo(owner);
  return answer;
}

bool QtPlatform::RunFileDialog(FileDialog& d) {
  QWidget* owner = DialogOwner();
  QFileDialog dialog(owner, d.Title);
  // Set before the other properties, as Qt asks for this option; a native dialog would also not
  // use the proxy model below.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The dialog is the proxy's parent and so deletes it.
  dialog.setProxyModel(new FileListInDefaultLocale(&dialog));
  const QStringList filters = QtNameFilters(d.Filter);
  dialog.setNameFilters(filters);
  // FilterIndex counts from 1, so 3 selects filters[2]. An index out of range leaves Qt's own
  // selection.
  if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[d.FilterIndex - 1]);
  if (d.Kind == FileDialogKind::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(d.Options & ofOverwritePrompt));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((d.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  }
  // A dialog with a default extension appends the one of the file type the
  // user chose, when that type stands for one extension, as Windows' does.
  const auto suffixFor = [&d](const QString& filter) {
    // With DefaultExt "PNG", the type "BMP (*.BMP)" gives "BMP" and "All (*)" gives "PNG". An
    // empty DefaultExt means no suffix for any type.
    const QString single = SingleExtensionOf(filter);
    return d.DefaultExt.isEmpty() || single.isEmpty() ? d.DefaultExt : single;
  };
  // The first filter needs its suffix set here, as the connection below only hears of later
  // changes.
  dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, suffixFor](const QString& filter) { dialog.setDefaultSuffix(suffixFor(filter)); });
  if (!d.FileName.isEmpty()) dialog.selectFile(d.FileName);
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  dialog.hide();
  ReturnKeyboardTo(owner);
  // On a cancel the caller's FileName and FilterIndex stay as they were.
  if (!accepted) return false;
  d.FileName = dialog.selectedFiles().first();
  // Back to counting from 1. Two identical filters both give the index of the first.
  d.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

bool QtPlatform::RunColorDialog(TColorDialog& d) {
  // Red is the lowest byte: 33023 (255 + 128 * 256) opens as red 255, green 128, blue 0.
  const QColor initial(int(d.Color & 0xFF), int((d.Color >> 8) & 0xFF),
                       int((d.Color >> 16) & 0xFF));
  QWidget* owner = DialogOwner();
  // Qt's own dialog, as for files: a desktop's would speak the desktop's
  // language, not the program's.
  const QColor chosen =
      QColorDialog::getColor(initial, owner, QString(), QColorDialog::DontUseNativeDialog);
  ReturnKeyboardTo(owner);
  // A cancelled dialog returns an invalid colour, and d.Color keeps its value.
  if (!chosen.isValid()) return false;
  d.Color = uint32_t(chosen.red()) | uint32_t(chosen.green()) << 8 |
            uint32_t(chosen.blue()) << 16;
  return true;
}

uint32_t QtPlatform::GetTickCount() {
  // The clock starts at the first call, so only differences between readings mean anything. The
  // 32-bit count of milliseconds wraps after about 49.7 days; unsigned subtraction still gives the
  // right interval across one wrap.
  static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
  return uint32_t(clock.elapsed());
}

uint32_t QtPlatform::GetDoubleClickTime() {
  // In milliseconds, like GetTickCount, so the two can be compared.
  return uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool QtPlatform::HelpContext(const QString& helpFile, int context) {
  QFile file(helpFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString html = QString::fromUtf8(file.readAll());
  auto* window = new QDialog(DialogOwner());
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowTitle(QStringLiteral("Βοήθεια"));
  window->resize(560, 480);
  auto* browser = new QTextBrowser(window);
  browser->setHtml(html);
  browser->scrollToAnchor(QStringLiteral("context-%1").arg(context));
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(browser);
  window->show();
  return true;
}

}  // namespace vorbelle
