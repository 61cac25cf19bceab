#pragma once
// Reading a journal back: its header, and every record up to the first that
// is not whole and intact. Applying the records to an image's bytes.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "journal/journal_format.h"

namespace vorbelle {

class FileSystem;

struct TJournalRecord {
  int64_t Offset = 0;
  std::vector<uint8_t> Bytes;
};

enum class TJournalStatus {
  Ok,
  None,         // there is no journal (or no state folder)
  CannotRead,   // it, or the state folder, cannot be read (Error, or FolderText, says why)
  NotAJournal,  // it does not begin with an intact header
  OtherFile,    // it belongs to another image (two paths whose names' hashes meet)
  InUse,        // a running view holds it: these edits are not lost, they are being made
};

// Where the trusted records end.
enum class TJournalTail {
  Clean,   // at the end of the file
  Torn,    // the last record was cut short (or its bytes were not all on disk): it is dropped
  Broken,  // a record with a bad check and more after it: it and everything after it are dropped
};

struct TJournalRead {
  TJournalStatus Status = TJournalStatus::None;
  int Error = 0;
  std::string FolderText;   // why the state folder cannot be used, for CannotRead
  std::string JournalPath;  // the file read
  std::string ImagePath;    // from the header
  TJournalBase Base;
  std::vector<TJournalRecord> Records;  // oldest first
  TJournalTail Tail = TJournalTail::Clean;
  int64_t DroppedBytes = 0;  // bytes after the last trusted record
  timespec LastEdit{};       // when a record was last written (the file's modification time)
};

// Reads the journal file at journalPath.
TJournalRead ReadJournal(const std::string& journalPath, FileSystem* fs = nullptr);

// Reads the journal of the image at imagePath (made absolute) from the state folder.
TJournalRead ReadJournalFor(const std::string& imagePath, FileSystem* fs = nullptr);

// Writes the records into image, oldest first. False, and nothing written, when
// any of them lies outside it.
bool ApplyRecords(const std::vector<TJournalRecord>& records, std::span<uint8_t> image);

// How many bytes of image the records change, each byte counted once, for the
// recovery question; -1 when a record lies outside it.
int64_t BytesChangedBy(const std::vector<TJournalRecord>& records, std::span<const uint8_t> image);

}  // namespace vorbelle
