// Saving and closing ROM views, and the File menu's save commands.

#include "image/file_name_ui.h"
#include "image/header_fix.h"
#include "image/same_file.h"
#include "image/system_error.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "shell/save_progress_ui.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

bool TChildForm::SaveImage(const QString& name, bool itsOwnFile) {
  if (IsBlockView()) return SaveBlock();  // it has no file: it goes into its image
  if (SaveRunning()) return false;  // the bytes are being written already
  // Another program's change of the file is not overwritten without a question.
  if (itsOwnFile && !MayOverwriteFile()) return false;
  // The fixed bytes are an edit like any other: should the write fail, the
  // view holds bytes its file does not, and closing it must ask.
  const std::string ext = FileExt.toStdString();
  if (const std::optional<HeaderFix> fix = HeaderFixFor(ext, Bytes())) {
    Modified = true;
    Workspace->Write(this, int64_t(fix->Where.First), int64_t(fix->Where.First + fix->Where.Count),
                     [&] { StoreHeaderFix(*fix, Bytes()); });
  }
  SaveOptions options;
  // A file deleted while its view was open comes back with the mode it had.
  options.ModeIfMissing = FileMode;
  // The image's own file is the one open file its save may write.
  options.OwnFile = NativeName(FileName);
  const SaveResult saved = SaveWithProgress(name, Bytes(), options);
  if (!saved.Saved) {
    if (itsOwnFile) FileTouchedBySave(name);
    // The old bytes are in the file, or in the backup the message names; the edits stay in the view.
    ShowModified();  // a header fix may have made it modified
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. %2\n(%3)")
                   .arg(name, OldBytesSentence(saved), SaveErrorText(saved)),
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
  if (closeAnswered_) {  // asked with the view it is a block of
    MainForm->CloseAccepted = true;
    action = caFree;
    return;
  }
  std::vector<TChildForm*> givenUp;
  if (!AskToClose(givenUp)) {
    // A Cancel, or a failed save: this view and its block views stay open as they are.
    MainForm->CloseAccepted = false;
    action = caNone;
    return;
  }
  for (TChildForm* view : givenUp) view->DropJournal();  // nothing unsaved to keep
  CloseAnsweredBlockViews();
  MainForm->CloseAccepted = true;
  action = caFree;
}

bool TChildForm::AskToClose(std::vector<TChildForm*>& givenUp) {
  for (TChildForm* block : BlockViews())
    if (!block->AskToClose(givenUp)) return false;
  if (!Modified) {
    givenUp.push_back(this);
    return true;
  }
  const QString question = QStringLiteral(" Αποθήκευση του %1?").arg(Title());
  switch (MessageBox(question, QStringLiteral("Vorbelle"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveImage(FileName);  // a failed save keeps the view open
    case IDNO:
      givenUp.push_back(this);  // the edits are given up
      return true;
    default: return false;
  }
}

void TChildForm::CloseAnsweredBlockViews() {
  for (TChildForm* block : BlockViews()) {
    block->CloseAnsweredBlockViews();
    block->closeAnswered_ = true;
    block->RequestClose();
  }
}

void TMainForm::Save1Click() {
  if (TChildForm* view = ActiveMDIChild()) view->SaveImage(view->FileName);
}

void TMainForm::SaveAs1Click() {
  TChildForm* view = ActiveMDIChild();
  if (!view || SaveRunning() || view->IsBlockView()) return;
  SaveROMDialog.FileName = view->FileName;
  if (!SaveROMDialog.Execute()) return;
  QString chosen = SaveROMDialog.FileName;
  if (ExtensionPartOf(chosen).isEmpty()) chosen += ExtensionPartOf(view->FileName);
  const std::optional<mode_t> previousMode = view->FileMode;
  const bool itsOwnFile = SameFile(NativeName(chosen), NativeName(view->FileName));
  if (!itsOwnFile) view->FileMode.reset();  // a new name is a new file, made as new files are
  // The view keeps its own file's name while it saves: the save may write
  // that file under any name, and no other open one.
  if (!view->SaveImage(chosen, itsOwnFile)) {
    view->FileMode = previousMode;  // the view still belongs to the file it came from
    return;
  }
  view->FileName = chosen;
  view->ShowCaption();
}

}  // namespace vorbelle
