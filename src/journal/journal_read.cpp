#include "journal/journal_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "image/file_system.h"
#include "journal/journal_names.h"
#include "journal/state_folder.h"

namespace vorbelle {
namespace {

// Reads the open file to its end.
int ReadAll(FileSystem& fs, int fd, int64_t size, std::vector<uint8_t>& bytes) {
  bytes.resize(size_t(std::max<int64_t>(size, 0)) + 4096);
  size_t done = 0;
  for (;;) {
    if (done == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t got = 0;
    if (const int err = fs.Read(fd, std::span(bytes).subspan(done), got)) return err;
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return 0;
}

}  // namespace

TJournalRead ReadJournal(const std::string& journalPath, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  TJournalRead read;
  read.JournalPath = journalPath;
  int fd = -1;
  if (const int err = files.Open(journalPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0, fd)) {
    read.Status = err == ENOENT ? TJournalStatus::None : TJournalStatus::CannotRead;
    read.Error = err == ENOENT ? 0 : err;
    return read;
  }
  struct stat st {};
  int err = files.Fstat(fd, st);
  if (!err && !S_ISREG(st.st_mode)) err = ENOTSUP;
  const int lock = err ? 0 : files.TryLock(fd);
  std::vector<uint8_t> bytes;
  if (!err) err = ReadAll(files, fd, int64_t(st.st_size), bytes);
  files.Close(fd);  // and with it the lock
  if (err) {
    read.Status = TJournalStatus::CannotRead;
    read.Error = err;
    return read;
  }
  read.LastEdit = st.st_mtim;
  const std::optional<TJournalHeader> header = DecodeJournalHeader(bytes);
  if (!header) {
    // A view that holds it may be writing its header right now.
    read.Status = lock == EWOULDBLOCK ? TJournalStatus::InUse : TJournalStatus::NotAJournal;
    return read;
  }
  read.ImagePath = header->ImagePath;
  read.Base = header->Base;
  std::span<const uint8_t> rest = std::span<const uint8_t>(bytes).subspan(header->Bytes);
  while (!rest.empty()) {
    const TRecordView record = DecodeJournalRecord(rest);
    // A record the writer could not have made (outside the image) is as broken as a bad check.
    const bool inside = record.Check == TRecordCheck::Whole && record.Offset >= 0 &&
                        record.Offset <= read.Base.Size &&
                        int64_t(record.Bytes.size()) <= read.Base.Size - record.Offset;
    if (!inside) {
      // A crash while the last record was written leaves it short, or (after
      // a power cut) with bytes that never reached the disk.
      const bool last = record.Check == TRecordCheck::Short || record.Size == rest.size();
      read.Tail = last ? TJournalTail::Torn : TJournalTail::Broken;
      read.DroppedBytes = int64_t(rest.size());
      break;
    }
    read.Records.push_back({record.Offset, {record.Bytes.begin(), record.Bytes.end()}});
    rest = rest.subspan(record.Size);
  }
  read.Status = lock == EWOULDBLOCK ? TJournalStatus::InUse : TJournalStatus::Ok;
  return read;
}

TJournalRead ReadJournalFor(const std::string& imagePath, FileSystem* fs) {
  const TStateFolder folder = JournalFolder(false, fs);
  if (!folder.Usable()) {
    TJournalRead read;
    if (folder.Problem != TFolderProblem::None) {
      read.Status = TJournalStatus::CannotRead;
      read.Error = folder.Error;
      read.FolderText = StateFolderProblemText(folder);
    }
    return read;
  }
  const std::string absolute = AbsoluteImagePath(imagePath);
  TJournalRead read = ReadJournal(folder.Path + "/" + JournalNameFor(absolute), fs);
  if (!read.ImagePath.empty() && read.ImagePath != absolute) {
    read.Status = TJournalStatus::OtherFile;
    read.Records.clear();
  }
  return read;
}

bool ApplyRecords(const std::vector<TJournalRecord>& records, std::span<uint8_t> image) {
  const int64_t size = int64_t(image.size());
  for (const TJournalRecord& r : records)
    if (r.Offset < 0 || r.Offset > size || int64_t(r.Bytes.size()) > size - r.Offset) return false;
  for (const TJournalRecord& r : records) std::copy(r.Bytes.begin(), r.Bytes.end(), image.begin() + r.Offset);
  return true;
}

int64_t BytesChangedBy(const std::vector<TJournalRecord>& records, std::span<const uint8_t> image) {
  const int64_t size = int64_t(image.size());
  // The spans the records write, merged, each with its place in one buffer
  // that holds the image as the records leave it there.
  struct Span {
    int64_t Begin, End, At;
  };
  std::vector<std::pair<int64_t, int64_t>> written;
  for (const TJournalRecord& r : records) {
    if (r.Offset < 0 || r.Offset > size || int64_t(r.Bytes.size()) > size - r.Offset) return -1;
    if (!r.Bytes.empty()) written.emplace_back(r.Offset, r.Offset + int64_t(r.Bytes.size()));
  }
  std::sort(written.begin(), written.end());
  std::vector<Span> spans;
  int64_t total = 0;
  for (const auto& [begin, end] : written) {
    if (!spans.empty() && begin <= spans.back().End) {
      total += std::max<int64_t>(0, end - spans.back().End);
      spans.back().End = std::max(spans.back().End, end);
    } else {
      spans.push_back({begin, end, total});
      total += end - begin;
    }
  }
  std::vector<uint8_t> after(static_cast<size_t>(total));
  for (const Span& s : spans)
    std::copy(image.begin() + s.Begin, image.begin() + s.End, after.begin() + s.At);
  for (const TJournalRecord& r : records) {
    if (r.Bytes.empty()) continue;
    // The span that holds the record: the last one that begins at or before it.
    const auto in = std::prev(std::upper_bound(spans.begin(), spans.end(), r.Offset,
                                               [](int64_t offset, const Span& s) { return offset < s.Begin; }));
    std::copy(r.Bytes.begin(), r.Bytes.end(), after.begin() + in->At + (r.Offset - in->Begin));
  }
  int64_t changed = 0;
  for (const Span& s : spans)
    for (int64_t i = s.Begin; i < s.End; ++i) changed += after[size_t(s.At + i - s.Begin)] != image[size_t(i)];
  return changed;
}

}  // namespace vorbelle
