// File > "Εξαγωγή διόρθωσης...": what a save of the active view would change
// in its file as last opened or saved, written as an IPS or BPS patch through
// the program's one save.

#include <algorithm>
#include <new>

#include "image/file_name_ui.h"
#include "image/header_fix.h"
#include "image/system_error.h"
#include "patch/ips_patch.h"
#include "patch/patch_kind.h"
#include "platform/greek_number.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "shell/save_progress_ui.h"
#include "view/child_form.h"

namespace vorbelle {

namespace {

const QString kCaption = QStringLiteral("Vorbelle");

// Why no patch was made, in the words of the message that says so.
QString RefusalText(PatchError error, const QString& image) {
  switch (error) {
    case PatchError::IpsChangePastLimit:
      return QStringLiteral("το '%1' αλλάζει και μετά τα πρώτα %2 bytes (16 MiB), όπου μια διόρθωση "
                            "IPS δεν φτάνει: διαλέξτε διόρθωση BPS")
          .arg(image, GreekNumber(IpsOffsetLimit));
    case PatchError::IpsSizePastLimit:
      return QStringLiteral("μια διόρθωση IPS δεν φτάνει για το μέγεθος του '%1': διαλέξτε διόρθωση BPS")
          .arg(image);
    case PatchError::NoMemory: return QStringLiteral("δεν υπάρχει αρκετή μνήμη");
    default: return QStringLiteral("η διόρθωση δεν φτιάχτηκε");
  }
}

}  // namespace

std::vector<uint8_t> TChildForm::BytesASaveWrites() const {
  // The fix is made on a copy: the view's bytes stay as they are until a save.
  std::vector<uint8_t> bytes(Bytes().begin(), Bytes().end());
  ApplyHeaderFix(FileExt.toStdString(), bytes);
  return bytes;
}

bool TChildForm::ExportPatch(const QString& name, PatchKind kind) {
  if (SaveRunning()) return false;
  const auto refuse = [&name](const QString& why, const QString& kept = QString()) {
    MessageBox(QStringLiteral("Πρόβλημα: η διόρθωση δεν αποθηκεύτηκε στο αρχείο '%1'%2\n(%3)")
                   .arg(name, kept, why),
               kCaption, MB_OK | MB_ICONERROR);
    return false;
  };
  if (Changes.Lost()) return refuse(QStringLiteral("δεν υπάρχει αρκετή μνήμη για τα bytes του αρχείου όπως ήταν"));
  PatchResult made;
  try {
    made = MakePatch(FileBytes(), BytesASaveWrites(), kind);
  } catch (const std::bad_alloc&) {
    made.Error = PatchError::NoMemory;
  }
  if (made.Error != PatchError::None) return refuse(RefusalText(made.Error, NamePartOf(FileName)));
  const SaveResult saved = SaveWithProgress(name, made.Bytes);
  // The save refuses any file an open image holds, this one's own among them.
  if (!saved.Saved)
    return refuse(SaveErrorText(saved),
                  saved.OldBytesAt.empty() ? QString() : QStringLiteral(". ") + OldBytesSentence(saved));
  MainForm->ShowNote(QStringLiteral("Η διόρθωση γράφτηκε στο αρχείο '%1'").arg(name));
  return true;
}

void TMainForm::ExportPatch1Click() {
  TChildForm* view = ActiveMDIChild();
  if (!view || SaveRunning()) return;
  // A patch that changes nothing is most likely asked for after a save.
  if (!view->Changes.Lost() && std::ranges::equal(view->BytesASaveWrites(), view->FileBytes()) &&
      MessageBox(QStringLiteral("Το '%1' δεν διαφέρει από το αρχείο όπως ανοίχτηκε ή αποθηκεύτηκε "
                                "τελευταία· η διόρθωση δεν θα αλλάζει τίποτα. Να γραφτεί;")
                     .arg(NamePartOf(view->FileName)),
                 kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  const bool bps = SavePatchDialog.FilterIndex == 2;
  SavePatchDialog.FileName = WithExtensionOf(view->FileName, bps ? QStringLiteral(".bps") : QStringLiteral(".ips"));
  if (!SavePatchDialog.Execute()) return;
  const QString name = SavePatchDialog.FileName;
  // The name's extension says the kind; a name without one takes the chosen file type's.
  const std::optional<PatchKind> named = PatchKindOfName(name.toStdString());
  const PatchKind kind = named ? *named : SavePatchDialog.FilterIndex == 2 ? PatchKind::Bps : PatchKind::Ips;
  view->ExportPatch(name, kind);
}

}  // namespace vorbelle
