// Saving and closing ROM views, and the File menu's save commands.

#include "image/file_name_ui.h"
#include "image/header_fix.h"
#include "image/system_error.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "shell/save_progress_ui.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

bool TChildForm::SaveImage(const QString& name, bool itsOwnFile) {
  if (SaveRunning()) return false;  // the bytes are being written already
  // Another program's change of the file is not overwritten without a question.
  if (itsOwnFile && !MayOverwriteFile()) return false;
  // The fixed bytes are an edit like any other: should the write fail, the
  // view holds bytes its file does not, and closing it must ask.
  const std::string ext = FileExt.toStdString();
  if (ApplyHeaderFix(ext, Bytes())) {
    Modified = true;
    const HeaderFixBytes fixed = HeaderFixBytesOf(ext);
    Workspace->TilesWritten(this, int64_t(fixed.First), int64_t(fixed.First + fixed.Count));
  }
  SaveOptions options;
  // A file deleted while its view was open comes back with the mode it had.
  options.ModeIfMissing = FileMode;
  const SaveResult saved = SaveWithProgress(name, Bytes(), options);
  if (!saved.Saved) {
    if (itsOwnFile) FileTouchedBySave(name);
    // The old bytes are in the file, or in the backup the message names; the edits stay in the view.
    ShowModified();  // a header fix may have made it modified
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. %2\n(%3)")
                   .arg(name, OldBytesSentence(saved), QString::fromStdString(SystemErrorText(saved.Error))),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return false;
  }
  FileMode = saved.Mode;
  Modified = false;
  FileWritten(name);
  ShowModified();
  return true;
}

void TChildForm::FormClose(TCloseAction& action) {
  if (!Modified) {
    DropJournal();  // nothing unsaved to keep
    MainForm->CloseAccepted = true;
    action = caFree;
    return;
  }
  const QString question = QStringLiteral(" Αποθήκευση του %1?").arg(NamePartOf(FileName));
  switch (MessageBox(question, QStringLiteral("Vorbelle"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      if (SaveImage(FileName)) {
        MainForm->CloseAccepted = true;
        action = caFree;
      } else {
        MainForm->CloseAccepted = false;  // a failed save keeps the view open
        action = caNone;
      }
      break;
    case IDNO:
      DropJournal();  // the edits are given up
      MainForm->CloseAccepted = true;
      action = caFree;
      break;
    default:
      MainForm->CloseAccepted = false;
      action = caNone;
      break;
  }
}

void TMainForm::Save1Click() {
  if (TChildForm* view = ActiveMDIChild()) view->SaveImage(view->FileName);
}

void TMainForm::SaveAs1Click() {
  TChildForm* view = ActiveMDIChild();
  if (!view || SaveRunning()) return;
  SaveROMDialog.FileName = view->FileName;
  if (!SaveROMDialog.Execute()) return;
  QString chosen = SaveROMDialog.FileName;
  if (ExtensionPartOf(chosen).isEmpty()) chosen += ExtensionPartOf(view->FileName);
  const QString previous = view->FileName;
  const std::optional<mode_t> previousMode = view->FileMode;
  const bool itsOwnFile = TChildForm::SameFile(chosen, previous);
  view->FileName = chosen;
  if (!itsOwnFile) view->FileMode.reset();  // a new name is a new file, made as new files are
  if (!view->SaveImage(view->FileName, itsOwnFile)) {
    view->FileName = previous;  // the view still belongs to the file it came from
    view->FileMode = previousMode;
    return;
  }
  view->ShowCaption();
}

}  // namespace vorbelle
