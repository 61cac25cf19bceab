// Saving, closing and destroying ROM views.

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/platform.h"
#include "image/atomic_save.h"
#include "image/file_name_ui.h"
#include "image/header_fix.h"
#include "shell/main_form.h"
#include "view/child_form.h"

namespace vorbelle {

bool TChildForm::SaveImage(const QString& name) {
  ApplyHeaderFix(FileExt.toStdString(), {RomData, size_t(RomSize)});
  const WriteResult written = WriteFileAtomically(name.toStdString(), {RomData, size_t(RomSize)});
  if (!written.ok) {
    // The old file is still there, byte for byte; the edits stay in the view.
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν αποθηκεύτηκε. Το αρχείο στο δίσκο "
                              "έμεινε όπως ήταν.\n(%2)")
                   .arg(name, QString::fromStdString(written.error)),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return false;
  }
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
  if (!view) return;
  SaveROMDialog.FileName = view->FileName;
  if (!SaveROMDialog.Execute()) return;
  QString chosen = SaveROMDialog.FileName;
  if (ExtensionPartOf(chosen).isEmpty()) chosen += ExtensionPartOf(view->FileName);
  const QString previous = view->FileName;
  view->FileName = chosen;
  if (!view->SaveImage(view->FileName)) {
    view->FileName = previous;  // the view still belongs to the file it came from
    return;
  }
  view->setWindowTitle(NamePartOf(view->FileName));
}

}  // namespace vorbelle
