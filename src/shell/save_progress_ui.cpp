#include "shell/save_progress_ui.h"

#include <QApplication>
#include <QEvent>
#include <QStatusBar>

#include "image/system_error.h"
#include "image/file_name_ui.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

// Longer than this and a save shows its progress (milliseconds).
constexpr uint32_t kMoment = 300;
// How long the note about an unflushed folder stays in the status bar (milliseconds).
constexpr int kNoteTime = 8000;

bool running = false;

// Swallows what the user does while a save runs, and every close request.
class HoldStill : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        event->accept();  // taken as a plain key, which is swallowed below: no shortcut fires
        return true;
      case QEvent::Close:
        event->ignore();
        return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::InputMethod:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }
};

QStatusBar* StatusBar() { return MainForm ? MainForm->statusBar() : nullptr; }

// The files of the open views: no save may write over them but an image's own.
std::vector<std::string> OpenImageFiles() {
  std::vector<std::string> files;
  if (!MainForm) return files;
  for (int i = 0; i < MainForm->MDIChildCount(); ++i) {
    const TChildForm* view = MainForm->MDIChildren(i);
    if (!view->Released() && !view->FileName.isEmpty()) files.push_back(NativeName(view->FileName));
  }
  return files;
}

// Holds the program still for one save and shows its progress once it has
// taken longer than a moment; everything is undone on the way out.
class SaveSession {
 public:
  explicit SaveSession(const QString& path) : name_(ShownName(NamePartOf(path))), start_(GetTickCount()) {
    running = true;
    qApp->installEventFilter(&hold_);
  }
  ~SaveSession() {
    if (shown_) {
      if (QStatusBar* bar = StatusBar()) bar->clearMessage();  // the panels come back as they were
      QApplication::restoreOverrideCursor();
    }
    qApp->removeEventFilter(&hold_);
    running = false;
  }
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  void Report(uint64_t done, uint64_t total) {
    if (!shown_) {
      if (GetTickCount() - start_ < kMoment) return;
      shown_ = true;
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    if (percent != percent_) {
      percent_ = percent;
      if (QStatusBar* bar = StatusBar())
        bar->showMessage(QStringLiteral("Αποθήκευση του %1... %2%").arg(name_).arg(percent));
    }
    // Paints and other window-system work go on; input waits until the save is over.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

 private:
  HoldStill hold_;
  QString name_;
  uint32_t start_;
  bool shown_ = false;
  int percent_ = -1;
};

}  // namespace

bool SaveRunning() { return running; }

SaveResult SaveWithProgress(const QString& path, std::span<const uint8_t> bytes, SaveOptions options) {
  SaveResult result;
  options.HeldFiles = OpenImageFiles();
  {
    SaveSession session(path);
    options.Progress = [&session](uint64_t done, uint64_t total) { session.Report(done, total); };
    result = SaveFile(NativeName(path), bytes, options);
  }
  if (result.Saved && result.FolderSyncError != 0)
    if (QStatusBar* bar = StatusBar())
      bar->showMessage(QStringLiteral("Το αρχείο '%1' αποθηκεύτηκε, αλλά ο φάκελός του δεν "
                                      "ενημερώθηκε ακόμη στο δίσκο (%2)")
                           .arg(ShownName(NamePartOf(path)), QString::fromStdString(SystemErrorText(result.FolderSyncError))),
                       kNoteTime);
  return result;
}


QString SaveErrorText(const SaveResult& result) {
  if (result.Error == ErrHeldOpen)
    return QStringLiteral("είναι το ίδιο αρχείο με το '%1', που είναι ανοιχτό").arg(NameFromNative(result.HeldFile));
  return QString::fromStdString(SystemErrorText(result.Error));
}

QString OldBytesSentence(const SaveResult& result) {
  if (result.OldBytesAt.empty()) return QStringLiteral("Το αρχείο στο δίσκο έμεινε όπως ήταν.");
  return QStringLiteral("Τα προηγούμενα περιεχόμενά του φυλάχτηκαν στο αρχείο '%1'.")
      .arg(NameFromNative(result.OldBytesAt));
}

}  // namespace vorbelle
