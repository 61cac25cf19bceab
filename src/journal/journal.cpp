#include "journal/journal.h"

#include <fcntl.h>

#include <cerrno>

#include "image/file_system.h"
#include "image/system_error.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"
#include "journal/state_folder.h"

namespace vorbelle {

TJournal::TJournal(const std::string& imagePath, const TFileFingerprint& base, FileSystem* fs)
    : fs_(fs ? *fs : CurrentFileSystem()),
      imagePath_(AbsoluteImagePath(imagePath)),
      base_(BaseOf(base)),
      baseHashKnown_(base.HashKnown) {}

TJournal::~TJournal() {
  StopSyncing(true);
  if (fd_ >= 0) fs_.Close(fd_);
}

void TJournal::Fail(TJournalFault fault, int err) {
  const std::lock_guard lock(mutex_);
  if (fault_ != TJournalFault::None) return;
  fault_ = fault;
  error_ = err;
}

int TJournal::CreateWithHeader(const std::string& folder, const std::string& path,
                               std::span<const uint8_t> header, int& fd) {
  // Made unnamed, given its header and a lock, and only then named: a kill at
  // any moment leaves a whole journal or none, never a headless file.
  int err = fs_.Open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600, fd);
  const bool unnamed = err == 0;
  if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL)  // a file system without unnamed files
    err = fs_.Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, fd);
  if (err) return err;
  // Held for as long as the journal is open: readers and other views leave it be.
  err = fs_.TryLock(fd);
  if (!err) err = fs_.Chmod(fd, 0600);  // whatever the umask
  if (!err) err = WriteWhole(fs_, fd, header);
  if (!err && unnamed) err = fs_.Link(fd, path);
  if (err) {
    if (!unnamed) fs_.Unlink(path);
    fs_.Close(fd);
    fd = -1;
  }
  return err;
}

bool TJournal::Begin() {
  const TStateFolder folder = JournalFolder(true, &fs_);
  if (!folder.Usable()) {
    folderText_ = StateFolderProblemText(folder);
    Fail(TJournalFault::Folder, folder.Error);
    return false;
  }
  const std::string path = folder.Path + "/" + JournalNameFor(imagePath_);
  const std::vector<uint8_t> header = EncodeJournalHeader(imagePath_, base_);
  int fd = -1;
  int err = CreateWithHeader(folder.Path, path, header, fd);
  if (err == EEXIST) {
    // Left by a run that ended before it could remove it, and not recovered
    // when the image was opened: kept aside, not overwritten.
    err = MoveJournalFileAside(fs_, path, folder.Path + "/" + AsideNameFor(imagePath_));
    if (err == EWOULDBLOCK) {
      Fail(TJournalFault::InUse, 0);
      return false;
    }
    if (!err) err = CreateWithHeader(folder.Path, path, header, fd);
  }
  if (err) {
    Fail(err == EWOULDBLOCK ? TJournalFault::InUse : TJournalFault::Create, err == EWOULDBLOCK ? 0 : err);
    return false;
  }
  fd_ = fd;
  folder_ = folder.Path;
  filePath_ = path;
  end_ = int64_t(header.size());
  {
    const std::lock_guard lock(mutex_);
    folderSynced_ = false;
  }
  StartSyncing();
  return true;
}

bool TJournal::Append(int64_t offset, std::span<const uint8_t> bytes) {
  {
    const std::lock_guard lock(mutex_);
    if (fault_ != TJournalFault::None) return false;
  }
  if (bytes.empty()) return true;
  if (offset < 0 || offset > base_.Size || int64_t(bytes.size()) > base_.Size - offset || !baseHashKnown_) {
    Fail(TJournalFault::OutOfImage, 0);
    return false;
  }
  if (fd_ < 0 && !Begin()) return false;
  // Only a copy here: the writer encodes, writes and syncs, so an edit never
  // waits for the disk, nor for the checksum of a large paste.
  {
    const std::lock_guard lock(mutex_);
    if (pending_.empty()) dirtySince_ = std::chrono::steady_clock::now();
    pending_.push_back({offset, pendingBytes_.size(), bytes.size()});
    pendingBytes_.insert(pendingBytes_.end(), bytes.begin(), bytes.end());
    ++appended_;
    if (pending_.size() == 1 || pendingBytes_.size() >= kGroupBytes) wake_.notify_one();
  }
  return true;
}

int TJournal::Flush() {
  std::unique_lock lock(mutex_);
  const uint64_t target = appended_;
  if (flushTarget_ < target) flushTarget_ = target;
  wake_.notify_all();
  wake_.wait(lock, [&] { return synced_ >= target || syncError_ != 0 || !syncer_.joinable(); });
  return synced_ >= target ? 0 : syncError_;
}

void TJournal::StartSyncing() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = false;
  }
  syncer_ = std::thread([this] { SyncLoop(); });
}

void TJournal::StopSyncing(bool syncFirst) {
  if (!syncer_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    syncBeforeStop_ = syncFirst;
  }
  wake_.notify_all();
  syncer_.join();
}

TJournal::Outcome TJournal::WriteAndSync(const std::vector<Pending>& records,
                                         std::span<const uint8_t> bytes, bool folderToo) {
  batch_.clear();
  for (const Pending& p : records) {
    EncodeJournalRecord(record_, p.Offset, bytes.subspan(p.Start, p.Length));
    batch_.insert(batch_.end(), record_.begin(), record_.end());
  }
  if (const int err = WriteWhole(fs_, fd_, batch_)) {
    // Cut back to the last whole record, so that nothing half written is
    // left for a reader.
    fs_.Truncate(fd_, end_);
    fs_.Seek(fd_, end_);
    return {TJournalFault::Write, err};
  }
  end_ += int64_t(batch_.size());
  int err = fs_.DataSync(fd_);
  // The file's own sync does not make its new name in the folder durable.
  if (!err && folderToo) err = fs_.SyncFolder(folder_);
  return {err ? TJournalFault::Sync : TJournalFault::None, err};
}

void TJournal::SyncLoop() {
  std::unique_lock lock(mutex_);
  std::vector<Pending> records;
  std::vector<uint8_t> bytes;
  for (;;) {
    const auto due = [&] { return !pending_.empty() && syncError_ == 0; };
    wake_.wait(lock, [&] { return stop_ || due(); });
    // A stroke or a paste brings several records in quick succession: one
    // write and one sync serve them all.
    if (!stop_)
      wake_.wait_until(lock, dirtySince_ + kGroupWindow, [&] {
        return stop_ || flushTarget_ > synced_ || pendingBytes_.size() >= kGroupBytes;
      });
    const bool leave = stop_;
    if (due() && (!stop_ || syncBeforeStop_)) {
      const uint64_t target = appended_;
      const bool folderToo = !folderSynced_;
      records.swap(pending_);
      bytes.swap(pendingBytes_);
      pending_.clear();
      pendingBytes_.clear();
      lock.unlock();
      const Outcome done = WriteAndSync(records, bytes, folderToo);
      lock.lock();
      if (done.Fault != TJournalFault::None) {
        syncError_ = done.Error;
        if (fault_ == TJournalFault::None) {
          fault_ = done.Fault;
          error_ = done.Error;
        }
      } else {
        synced_ = target;
        folderSynced_ = true;
        // Records that came during the write wait for the next group.
        if (!pending_.empty()) dirtySince_ = std::chrono::steady_clock::now();
      }
      records.clear();
      bytes.clear();
      wake_.notify_all();
    }
    if (leave) return;
  }
}

int TJournal::Discard() {
  StopSyncing(false);
  {
    const std::lock_guard lock(mutex_);
    pending_.clear();
    pendingBytes_.clear();
  }
  int err = 0;
  if (fd_ >= 0) {
    err = fs_.Unlink(filePath_);
    fs_.Close(fd_);
  }
  fd_ = -1;
  filePath_.clear();
  end_ = 0;
  const std::lock_guard lock(mutex_);
  appended_ = synced_ = flushTarget_ = 0;
  syncError_ = 0;
  return err;
}

void TJournal::KnowBaseHash(uint64_t hash) {
  base_.Hash = hash;
  baseHashKnown_ = true;
}

void TJournal::Rebase(const TFileFingerprint& saved) {
  Discard();
  base_ = BaseOf(saved);
  baseHashKnown_ = saved.HashKnown;
  folderText_.clear();
  const std::lock_guard lock(mutex_);
  fault_ = TJournalFault::None;
  error_ = 0;
}

TJournalFault TJournal::Fault() const {
  const std::lock_guard lock(mutex_);
  return fault_;
}

int TJournal::Error() const {
  const std::lock_guard lock(mutex_);
  return error_;
}

uint64_t TJournal::Records() const {
  const std::lock_guard lock(mutex_);
  return appended_;
}

uint64_t TJournal::SyncedRecords() const {
  const std::lock_guard lock(mutex_);
  return synced_;
}

std::string TJournal::FailureText() const {
  const TJournalFault fault = Fault();
  const int err = Error();
  switch (fault) {
    case TJournalFault::None:
      return {};
    case TJournalFault::Folder:
      return "οι αλλαγές δεν φυλάγονται: " + folderText_;
    case TJournalFault::InUse:
      return "οι αλλαγές δεν φυλάγονται: το αρχείο είναι ανοιχτό και σε άλλο παράθυρο ή άλλο Vorbelle";
    case TJournalFault::Create:
      return "οι αλλαγές δεν φυλάγονται: το ημερολόγιό τους δεν δημιουργείται (" + SystemErrorText(err) + ")";
    case TJournalFault::Write:
      return "οι αλλαγές δεν φυλάγονται πια: το ημερολόγιό τους δεν γράφεται (" + SystemErrorText(err) + ")";
    case TJournalFault::Sync:
      return "οι αλλαγές δεν φυλάγονται πια: το ημερολόγιό τους δεν φτάνει στο δίσκο (" + SystemErrorText(err) +
             ")";
    case TJournalFault::OutOfImage:
      return "οι αλλαγές δεν φυλάγονται πια: μια αλλαγή έπεσε έξω από το αρχείο";
  }
  return {};
}

}  // namespace vorbelle
