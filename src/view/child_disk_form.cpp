// The view's file on disk while the view lives: another program that writes
// it is noticed before a save and at activation, and the journal keeps the
// unsaved edits for when the program dies before a save.

#include <sys/stat.h>

#include <QDateTime>
#include <QLocale>
#include <QToolButton>

#include "editor/edit_form.h"
#include "image/file_name_ui.h"
#include "image/read_whole_file.h"
#include "journal/byte_hash.h"
#include "journal/journal.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"
#include "journal/journal_read.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

namespace {

const QString kCaption = QStringLiteral("Vorbelle");

QString TimeOf(const timespec& t) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(t.tv_sec);
  return QLocale(QLocale::Greek).toString(at, QStringLiteral("d/M/yyyy HH:mm:ss"));
}

}  // namespace

void TChildForm::JournalBytes(int64_t begin, int64_t end) {
  if (!Journal) return;
  Journal->Append(begin, Bytes().subspan(size_t(begin), size_t(end - begin)));
  // A journal that cannot be kept is said once; the editing goes on.
  if (Journal->Fault() != TJournalFault::None && !journalNoted_) {
    journalNoted_ = true;
    MainForm->ShowNote(QStringLiteral("%1: %2").arg(
        NamePartOf(FileName), QString::fromStdString(Journal->FailureText())));
  }
}

uint64_t TChildForm::KnowFileHash() {
  if (!DiskState.HashKnown) {
    DiskState.Hash = HashBytes(Bytes());
    DiskState.HashKnown = true;
    if (Journal) Journal->KnowBaseHash(DiskState.Hash);
  }
  return DiskState.Hash;
}

TDiskCheck TChildForm::CheckOwnFile() {
  // Not known, the hash is of the view's bytes: no write has been made since the file was read.
  TDiskCheck check = CheckOnDisk(NativeName(FileName), DiskState, nullptr, [this] { return KnowFileHash(); });
  if (check.State == TDiskState::Unchanged) DiskState = check.Now;  // the next check costs a stat
  // What is no file any more (a folder, a device) is refused by a save or a
  // reading with its own reason: no other program's bytes to keep.
  struct stat now {};
  if (check.State == TDiskState::Changed &&
      (::stat(NativeName(FileName).c_str(), &now) != 0 || !S_ISREG(now.st_mode)))
    check.State = TDiskState::Unknown;
  return check;
}

bool TChildForm::MayOverwriteFile() {
  if (CheckOwnFile().State != TDiskState::Changed) return true;
  return MessageBox(QStringLiteral("Το αρχείο '%1' άλλαξε στο δίσκο από άλλο πρόγραμμα αφότου "
                                   "διαβάστηκε. Να γραφτεί από πάνω του;")
                        .arg(FileName),
                    kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TChildForm::CheckFileOnDisk() {
  if (IsBlockView()) return;  // it has no file; its parent's changes reach it on the road
  const TDiskCheck check = CheckOwnFile();
  if (check.State != TDiskState::Changed) return;
  // Each change of the file is told once; the save asks before it writes.
  const auto same = [](const TFileFingerprint& a, const TFileFingerprint& b) {
    return a.Inode == b.Inode && a.Size == b.Size && a.ChangedAt.tv_sec == b.ChangedAt.tv_sec &&
           a.ChangedAt.tv_nsec == b.ChangedAt.tv_nsec;
  };
  if (diskChangeTold_ && same(*diskChangeTold_, check.Now)) return;
  diskChangeTold_ = check.Now;
  if (!Modified) {
    if (MessageBox(QStringLiteral("Το αρχείο '%1' άλλαξε στο δίσκο από άλλο πρόγραμμα. "
                                  "Να ξαναδιαβαστεί;")
                       .arg(FileName),
                   kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
      ReloadImage();
    return;
  }
  MessageBox(QStringLiteral("Το αρχείο '%1' άλλαξε στο δίσκο από άλλο πρόγραμμα. Οι αλλαγές σας "
                            "μένουν στο παράθυρο· η αποθήκευση θα ρωτήσει πριν γράψει από πάνω του.")
                 .arg(FileName),
             kCaption, MB_OK | MB_ICONWARNING);
}

bool TChildForm::ReloadImage() {
  ReadResult read = ReadWholeFile(NativeName(FileName));
  if (read.status != ReadResult::Status::Ok) {
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει").arg(FileName), kCaption,
               MB_OK | MB_ICONERROR);
    return false;
  }
  DiskState = FingerprintOf(read.stat, read.statTakenAt);  // hashed when first needed
  diskChangeTold_.reset();
  ReplaceBytes(std::move(read.bytes));
  if (Journal) Journal->Rebase(DiskState);
  journalNoted_ = false;
  UpdateStatusOffset();
  return true;
}

void TChildForm::ReplaceBytes(ImageBytes bytes) {
  Rom = std::move(bytes);
  RomSize = int32_t(Rom.size());
  RomData = Rom.data();
  Modified = false;
  TakeBytesAsTheFile();  // these are the file's bytes from now on
  // Its commits, their redo and a block's undo put back bytes that are no more.
  Undo = TTileUndoStack{};
  Redo = TTileUndoStack{};
  if (Workspace->DropUndoView == this) Workspace->EndDropUndo();
  if (EditForm->OwnerView == this) {
    EditForm->SpeedButton4->setEnabled(false);
    EditForm->SpeedButton5->setEnabled(false);
  }
  SetFormat(TileFormat);  // the scroll range of the new size; the offset stays where it can
  LayoutView();
  Workspace->BytesReplaced(this);
  ShowModified();
}

void TChildForm::RecoverUnsavedEdits() {
  const TJournalRead read = ReadJournalFor(NativeName(FileName));
  if (read.Status != TJournalStatus::Ok || read.Records.empty()) return;
  const QString aside = NameFromNative(read.JournalPath) + QStringLiteral(".old");
  KnowFileHash();  // the view's bytes are still the file's
  const int64_t changed = read.Base.Matches(DiskState) ? BytesChangedBy(read.Records, Bytes()) : -1;
  if (changed < 0) {
    // For another state of the file: kept, never applied.
    MoveJournalAside(NativeName(FileName));
    MessageBox(QStringLiteral("Οι αλλαγές του '%1' που δεν αποθηκεύτηκαν (από %2) αφορούν το αρχείο "
                              "όπως ήταν πριν αλλάξει στο δίσκο και δεν εφαρμόζονται. Φυλάχτηκαν στο "
                              "αρχείο '%3'.")
                   .arg(FileName, TimeOf(read.LastEdit), aside),
               kCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  if (MessageBox(QStringLiteral("Το αρχείο '%1' έχει αλλαγές που δεν αποθηκεύτηκαν, από %2 "
                                "(%3 bytes διαφέρουν). Να επανέλθουν;")
                     .arg(FileName, TimeOf(read.LastEdit))
                     .arg(changed),
                 kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    // Nothing is lost by a wrong answer: the edits are kept aside.
    MoveJournalAside(NativeName(FileName));
    return;
  }
  // Written as the edits they were, in their order (all lie inside the image,
  // or they would not have been counted): journaled again, as if just made,
  // so a second crash keeps them too (the old journal goes aside as this one
  // begins), and shown as changes from the file.
  Modified = true;
  for (const TJournalRecord& r : read.Records)
    Workspace->Write(this, r.Offset, r.Offset + int64_t(r.Bytes.size()),
                     [&] { std::copy(r.Bytes.begin(), r.Bytes.end(), RomData + r.Offset); });
}

void TChildForm::FileWritten(const QString& name) {
  // The file holds the view's bytes: nothing differs, and they are hashed and
  // copied again at the next write (into the copy's memory, of the same size).
  TakeBytesAsTheFile();
  const TFileFingerprint written = FingerprintOfFile(NativeName(name));
  DiskState = written;
  diskChangeTold_.reset();
  journalNoted_ = false;
  if (Journal && Journal->ImagePath() == AbsoluteImagePath(NativeName(name)))
    Journal->Rebase(written);
  else {
    if (Journal) Journal->Discard();
    Journal = std::make_unique<TJournal>(NativeName(name), written);
  }
}

void TChildForm::FileTouchedBySave(const QString& name) {
  const TFileFingerprint now = FingerprintOfWritten(NativeName(name), Bytes());
  if (now.Size < 0) return;  // gone: a save makes it again
  // Its times and inode are the ones to compare from now on; its bytes are
  // the old ones or part of ours, so they are not compared.
  DiskState = now;
  DiskState.Racy = false;
}

void TChildForm::DropJournal() {
  if (Journal) Journal->Discard();
}

}  // namespace vorbelle
