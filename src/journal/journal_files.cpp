/*
 * Moves, removes and lists the journal files in the state folder. Calls that take an image path
 * check the folder first and derive the file name from the absolute path, while those that take a
 * journal path go straight to the file. A journal is renamed or removed with its lock held; only
 * the aside copy in RemoveJournal is unlinked without it. Listing changes nothing and leaves
 * removal to its caller. A null FileSystem stands for the current one.
 */
#include "journal/journal_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "image/file_system.h"
#include "journal/journal_names.h"

namespace vorbelle {
namespace {

// Opens the journal at path and takes its lock: EWOULDBLOCK when a view holds it.
int OpenUnheld(FileSystem& fs, const std::string& path, int& fd) {
  // O_NOFOLLOW makes a symbolic link at path fail to open, and O_NONBLOCK keeps a FIFO there from
  // blocking the call.
  if (const int err = fs.Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0, fd)) return err;
  if (const int err = fs.TryLock(fd)) {
    fs.Close(fd);
    fd = -1;
    return err;
  }
  return 0;
}

// Runs change on the journal at path while holding its lock, so that no view
// takes it up meanwhile.
template <class Change>
int WhileUnheld(FileSystem& fs, const std::string& path, Change&& change) {
  int fd = -1;
  if (const int err = OpenUnheld(fs, path, fd)) return err;
  // The change must come before the close, because closing the descriptor gives up the lock.
  const int err = change();
  fs.Close(fd);
  return err;
}

// The usable state folder, or the errno of why not (ENOENT when it was never made).
int UsableFolder(FileSystem& fs, std::string& path) {
  const TStateFolder folder = JournalFolder(false, &fs);
  // No Problem on an unusable folder means it was never made, hence ENOENT. Problems found by
  // inspection, such as a wrong owner, carry no errno and become EACCES.
  if (!folder.Usable()) return folder.Problem == TFolderProblem::None ? ENOENT : folder.Error ? folder.Error : EACCES;
  path = folder.Path;
  return 0;
}

bool EndsWith(const std::string& name, std::string_view suffix) {
  // Strictly longer, so a file named just ".journal", with nothing before the suffix, does not
  // count.
  return name.size() > suffix.size() && name.ends_with(suffix);
}

}  // namespace

int WriteWhole(FileSystem& fs, int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    size_t written = 0;
    if (const int err = fs.Write(fd, bytes, written)) return err;
    if (written == 0) return ENOSPC;  // no progress and no reason: a full disk is the likely one
    // A write may take only part of the bytes; the next round offers the rest.
    bytes = bytes.subspan(written);
  }
  return 0;
}

int MoveJournalFileAside(FileSystem& fs, const std::string& path, const std::string& aside) {
  return WhileUnheld(fs, path, [&] { return fs.Rename(path, aside); });
}

int MoveJournalAside(const std::string& imagePath, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  std::string folder;
  if (const int err = UsableFolder(files, folder)) return err;
  const std::string absolute = AbsoluteImagePath(imagePath);
  return MoveJournalFileAside(files, folder + "/" + JournalNameFor(absolute), folder + "/" + AsideNameFor(absolute));
}

int RemoveJournalFile(const std::string& path, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  return WhileUnheld(files, path, [&] { return files.Unlink(path); });
}

int RemoveJournal(const std::string& imagePath, bool aside, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  std::string folder;
  if (const int err = UsableFolder(files, folder)) return err;
  const std::string absolute = AbsoluteImagePath(imagePath);
  const std::string path = folder + "/" + JournalNameFor(absolute);
  int err = WhileUnheld(files, path, [&] { return files.Unlink(path); });
  // ENOENT only says there is no current journal; a copy aside may still exist. After any other
  // failure, such as EWOULDBLOCK, the copy is left alone too.
  if (aside && (err == 0 || err == ENOENT)) {
    const std::string old = folder + "/" + AsideNameFor(absolute);
    const int asideErr = files.Unlink(old);
    // If the journal was removed, a missing copy is no failure and err stays 0. If there was no
    // journal, the copy's result decides: 0 when it was unlinked, ENOENT when neither existed.
    if (err == ENOENT || asideErr != ENOENT) err = asideErr;
  }
  return err;
}

TJournalList ListOrphanJournals(FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  TJournalList list;
  list.Folder = JournalFolder(false, &files);
  if (!list.Folder.Usable()) return list;
  std::vector<std::string> names;
  if ((list.Error = files.ListFolder(list.Folder.Path, names))) return list;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The two suffixes cannot be confused: "x.journal.old" does not end in ".journal".
    const bool aside = EndsWith(name, kAsideSuffix);
    if (!aside && !EndsWith(name, kJournalSuffix)) continue;
    const TJournalRead read = ReadJournal(list.Folder.Path + "/" + name, &files);
    if (read.Status == TJournalStatus::None || read.Status == TJournalStatus::CannotRead) continue;
    // A journal with a broken header has no image path to look up, so it is listed without this
    // test.
    if (!read.ImagePath.empty()) {
      struct stat st {};
      const int err = files.Stat(read.ImagePath, st);
      if (err != ENOENT && err != ENOTDIR) continue;  // the image is there (or cannot be told gone)
    }
    TJournalEntry entry;
    entry.ImagePath = read.ImagePath;
    entry.JournalPath = read.JournalPath;
    entry.LastEdit = read.LastEdit;
    entry.Records = read.Records.size();
    entry.Aside = aside;
    entry.InUse = read.Status == TJournalStatus::InUse;
    list.Entries.push_back(std::move(entry));
  }
  // Stable, so entries of one image keep the name order from the first sort: its ".journal" before
  // its ".journal.old". Entries with an empty path come first.
  std::stable_sort(list.Entries.begin(), list.Entries.end(),
                   [](const TJournalEntry& a, const TJournalEntry& b) { return a.ImagePath < b.ImagePath; });
  return list;
}

}  // namespace vorbelle
