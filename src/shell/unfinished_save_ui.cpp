/*
 * Goes through the backups that unfinished saves of a file left and, on a Yes, reads one whole and
 * writes it back through SaveWithProgress. A No moves on to the next backup, while a Yes ends the
 * loop whether the write back works or not.
 */
#include "shell/unfinished_save_ui.h"

#include "image/file_name_ui.h"
#include "image/read_whole_file.h"
#include "image/save_file.h"
#include "platform/platform.h"
#include "shell/save_progress_ui.h"

namespace vorbelle {

void OfferUnfinishedSaveBackups(const QString& name) {
  for (const std::string& backup : UnfinishedSaveBackups(NativeName(name))) {
    const QString kept = NameFromNative(backup);
    const QString question =
        QStringLiteral("Μια αποθήκευση του αρχείου '%1' δεν τελείωσε, και το αρχείο μπορεί να έχει μείνει "
                       "μισογραμμένο. Τα προηγούμενα περιεχόμενά του φυλάχτηκαν ολόκληρα στο αρχείο '%2'.\n"
                       "Να γραφτούν πίσω στο αρχείο;\n"
                       "(Όχι: το αρχείο μένει όπως είναι, και το '%2' κρατιέται.)")
            .arg(name, kept);
    if (MessageBox(question, QStringLiteral("Vorbelle"), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    // Filled by whichever step failed, the read or the save, for the one message below.
    QString why;
    const ReadResult read = ReadWholeFile(backup);
    if (read.status == ReadResult::Status::Ok) {
      SaveOptions options;
      options.OwnFile = NativeName(name);  // the file being opened is its own to write
      const SaveResult saved = SaveWithProgress(name, read.bytes, options);
      if (saved.Saved) {
        // Removed only after the save reports success: until then the backup may be the one whole
        // copy of the old bytes.
        RemoveUnfinishedSaveBackup(backup);
        return;
      }
      why = SaveErrorText(saved);
    } else {
      why = QString::fromStdString(read.error);
    }
    MessageBox(QStringLiteral("Πρόβλημα: τα προηγούμενα περιεχόμενα δεν γράφτηκαν πίσω στο αρχείο '%1'. "
                              "Το αρχείο '%2' κρατιέται.\n(%3)")
                   .arg(name, kept, why),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return;
  }
}

}  // namespace vorbelle
