#include "shell/save_progress_ui.h"

#include <QStatusBar>

#include "image/system_error.h"
#include "image/file_name_ui.h"
#include "platform/platform.h"
#include "shell/hold_still_ui.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

// How long the note about an unflushed folder stays in the status bar (milliseconds).
constexpr int kNoteTime = 8000;

bool running = false;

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

// Holds the program still for one save, showing its progress once it has
// taken longer than a moment; everything is undone on the way out.
class SaveSession {
 public:
  explicit SaveSession(const QString& path)
      : still_([name = ShownName(NamePartOf(path))](int percent) {
          return QStringLiteral("Αποθήκευση του %1... %2%").arg(name, QString::number(percent));
        },
        THoldStill::Escape::Held) {
    running = true;
  }
  ~SaveSession() { running = false; }
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  void Report(uint64_t done, uint64_t total) { still_.Report(done, total); }

 private:
  THoldStill still_;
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
