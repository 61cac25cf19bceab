#pragma once
// The journal of one view's unsaved edits: every change of the image's bytes
// is handed to the journal's writer at once (a copy, nothing more on the
// editing thread), which writes what came in a group window with one write
// and one sync, so that each edit is durable well within a second. A failure
// never stops the editing: it is kept, reported through Fault(), and the
// journal writes nothing more until the next save gives it a new base.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "journal/file_fingerprint.h"
#include "journal/journal_format.h"

namespace vorbelle {

class FileSystem;

enum class TJournalFault {
  None,
  Folder,    // the state folder cannot be used (FolderText says why)
  InUse,     // another view or another running Vorbelle keeps this image's journal
  Create,    // the journal file could not be made
  Write,     // a record could not be written; nothing after it will be
  Sync,      // the records could not be made durable
  OutOfImage, // an edit outside the image's bytes, or before its base is known (a caller's mistake)
};

class TJournal {
 public:
  // How long the sync waits after the first unsynced record for more to come,
  // so that one sync serves a whole stroke or paste.
  static constexpr std::chrono::milliseconds kGroupWindow{200};
  // A group this large is written at once, without waiting for the window:
  // the copies waiting for the writer stay small, whatever the pace of edits.
  static constexpr size_t kGroupBytes = size_t(1) << 20;

  // The journal of the image at imagePath (made absolute), whose file is base.
  // Nothing is written before the first Append. A base whose hash is not
  // known yet is told it (KnowBaseHash) before the first Append, which is
  // refused until then: a journal never names a file it cannot recognise.
  TJournal(const std::string& imagePath, const TFileFingerprint& base, FileSystem* fs = nullptr);
  // Makes what was appended durable and closes the file, which stays: a view
  // that closes cleanly calls Discard first.
  ~TJournal();
  TJournal(const TJournal&) = delete;
  TJournal& operator=(const TJournal&) = delete;

  // Records that the image's bytes at offset are now bytes: a copy goes to the
  // writer. The first record makes the journal file (a stale journal of the
  // same image that nobody holds is moved aside first). False when the journal
  // has failed, now or before (a write or sync fails on the writer, later).
  bool Append(int64_t offset, std::span<const uint8_t> bytes);

  // Waits until every record appended so far is durable; the errno of a failed sync, else 0.
  int Flush();

  // Removes the journal file (the edits were saved or dropped); the next
  // Append begins a new one against the same base.
  int Discard();  // the errno of the removal, else 0

  // The image was saved as saved: the journal is removed, the next edit
  // begins one against the new file, and an earlier failure is forgotten.
  void Rebase(const TFileFingerprint& saved);
  // The hash of the base's bytes, worked out after the journal was made or rebased.
  void KnowBaseHash(uint64_t hash);

  // The first failure, and its errno (0 for Folder, InUse and OutOfImage).
  TJournalFault Fault() const;
  int Error() const;
  // Why the journal stopped, in the program's words (UTF-8, Greek); empty without a fault.
  std::string FailureText() const;

  const std::string& ImagePath() const { return imagePath_; }
  // The journal file, once made; empty before.
  const std::string& FilePath() const { return filePath_; }
  uint64_t Records() const;
  uint64_t SyncedRecords() const;

 private:
  bool Begin();
  // Makes the journal file at path with its header and its lock; EEXIST when there is one.
  int CreateWithHeader(const std::string& folder, const std::string& path,
                       std::span<const uint8_t> header, int& fd);
  void Fail(TJournalFault fault, int err);
  void StartSyncing();
  void StopSyncing(bool syncFirst);
  void SyncLoop();

  // A record waiting for the writer: its bytes are pendingBytes_[Start, Start + Length).
  struct Pending {
    int64_t Offset;
    size_t Start;
    size_t Length;
  };
  struct Outcome {
    TJournalFault Fault;
    int Error;
  };
  // On the writer: encodes the records, writes them in one go and syncs.
  Outcome WriteAndSync(const std::vector<Pending>& records, std::span<const uint8_t> bytes,
                       bool folderToo);

  FileSystem& fs_;
  std::string imagePath_;
  TJournalBase base_;
  bool baseHashKnown_ = false;
  std::string folder_;
  std::string folderText_;
  std::string filePath_;
  int fd_ = -1;
  int64_t end_ = 0;  // where the next record goes: the end of the last whole one (the writer's)
  std::vector<uint8_t> record_;  // the writer's
  std::vector<uint8_t> batch_;   // the writer's

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread syncer_;
  std::vector<Pending> pending_;
  std::vector<uint8_t> pendingBytes_;
  uint64_t appended_ = 0;
  uint64_t synced_ = 0;
  std::chrono::steady_clock::time_point dirtySince_;
  bool folderSynced_ = false;
  uint64_t flushTarget_ = 0;
  int syncError_ = 0;
  bool stop_ = false;
  bool syncBeforeStop_ = true;
  TJournalFault fault_ = TJournalFault::None;
  int error_ = 0;
};

}  // namespace vorbelle
