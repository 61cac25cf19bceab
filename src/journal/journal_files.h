#pragma once
// The journals in the state folder as files: removing one, moving one aside,
// and finding those whose image is gone.

#include <span>
#include <string>
#include <vector>

#include "journal/journal_read.h"
#include "journal/state_folder.h"

namespace vorbelle {

class FileSystem;

// Writes all of bytes at the descriptor's position; the errno of a failure.
int WriteWhole(FileSystem& fs, int fd, std::span<const uint8_t> bytes);

// Renames the journal file at path to aside (replacing an older one there)
// unless a running view holds it: EWOULDBLOCK then. ENOENT when there is none.
int MoveJournalFileAside(FileSystem& fs, const std::string& path, const std::string& aside);

// Moves the journal of the image aside, so that a wrong answer loses nothing:
// one copy is kept. 0, or the errno (EWOULDBLOCK when a view holds it).
int MoveJournalAside(const std::string& imagePath, FileSystem* fs = nullptr);

// Removes the journal of the image, and with aside also its copy kept aside.
// 0, or the errno (EWOULDBLOCK when a view holds it, ENOENT when there was none).
int RemoveJournal(const std::string& imagePath, bool aside, FileSystem* fs = nullptr);

// Removes the journal file at path unless a running view holds it (EWOULDBLOCK then).
int RemoveJournalFile(const std::string& path, FileSystem* fs = nullptr);

struct TJournalEntry {
  std::string ImagePath;    // from its header; empty when the header is broken
  std::string JournalPath;
  timespec LastEdit{};
  size_t Records = 0;
  bool Aside = false;  // a copy moved aside
  bool InUse = false;  // a running view holds it
};

struct TJournalList {
  TStateFolder Folder;
  int Error = 0;  // the folder could not be listed
  std::vector<TJournalEntry> Entries;  // by image path
};

// The journals (and copies aside) whose image no longer exists, and those
// whose header is broken, which belong to no image.
TJournalList ListOrphanJournals(FileSystem* fs = nullptr);

}  // namespace vorbelle
