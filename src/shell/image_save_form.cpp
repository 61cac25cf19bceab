// Saving, closing and destroying ROM views.

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/platform.h"
#include "image/file_name_ui.h"
#include "image/header_fix.h"
#include "shell/save_progress_ui.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {

bool TChildForm::SaveImage(const QString& name) {
  if (SaveRunning()) return false;  // the bytes are being written already
  // The fixed bytes are an edit like any other: should the write fail, the
  // view holds bytes its file does not, and closing it must ask.
  if (ApplyHeaderFix(FileExt.toStdString(), {RomData, size_t(RomSize)})) Modified = true;
  SaveOptions options;
  // A file deleted while its view was open comes back with the mode it had.
  options.ModeIfMissing = FileMode;
  // The image's own file is the one open file its save may write.
  options.OwnFile = NativeName(FileName);
  const SaveResult saved = SaveWithProgress(name, {RomData, size_t(RomSize)}, options);
  if (!saved.Saved) {
    // The old bytes are in the file, or in the backup the message names; the edits stay in the view.
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. %2\n(%3)")
                   .arg(name, OldBytesSentence(saved), SaveErrorText(saved)),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return false;
  }
  FileMode = saved.Mode;
  Modified = false;
  return true;
}

void TChildForm::FormClose(TCloseAction& action) {
  if (!Modified) {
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
      MainForm->CloseAccepted = true;
      action = caFree;
      break;
    default:
      MainForm->CloseAccepted = false;
      action = caNone;
      break;
  }
}

void TChildForm::FormDestroy() {
  ClipForm->ForgetView(this);
  if (EditForm->OwnerView == this) EditForm->ClearTile(nullptr);
  MainForm->ForgetDragView(this);
  if (MainForm->ActiveView == this) {
    MainForm->ActiveView = nullptr;
    PalForm->Detach();
  }
  if (MainForm->MDIChildCount() == 1) MainForm->EnterNoImageState();
  MainForm->RemoveView(this);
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
  const std::optional<mode_t> previousMode = view->FileMode;
  view->FileMode.reset();  // a new name is a new file, made as new files are
  // The view keeps its own file's name while it saves: the save may write
  // that file under any name, and no other open one.
  if (!view->SaveImage(chosen)) {
    view->FileMode = previousMode;  // the view still belongs to the file it came from
    return;
  }
  view->FileName = chosen;
  view->setWindowTitle(ShownName(NamePartOf(view->FileName)));
}

}  // namespace vorbelle
