#pragma once
// The bytes of a journal file. All numbers little-endian.
//
//   header: "VRBJRNL1", u32 header length (all of it, check included),
//           u64 base size, i64 base mtime seconds, u32 base mtime nanoseconds,
//           u64 base hash, u32 path length, the image's absolute path (its
//           bytes as the file system has them), u32 CRC-32 of everything before
//   record: u64 offset, u32 length (1 or more), the new bytes, u32 CRC-32 of
//           offset, length and bytes
//
// Records follow the header back to back, in the order the edits were made.

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorbelle {

struct TFileFingerprint;

// What the edits of a journal apply to: the image file as it was opened or last saved.
struct TJournalBase {
  int64_t Size = 0;
  timespec ModifiedAt{};
  uint64_t Hash = 0;
  // Whether the file seen as that fingerprint is this base: the same size and
  // bytes. A time set anew on the same bytes does not stop the edits applying.
  bool Matches(const TFileFingerprint& file) const;
};

// The base a file's fingerprint gives.
TJournalBase BaseOf(const TFileFingerprint& file);

inline constexpr size_t kRecordHeadBytes = 12;  // offset and length
inline constexpr size_t kRecordCheckBytes = 4;

// The header of a journal for the image at path.
std::vector<uint8_t> EncodeJournalHeader(const std::string& imagePath, const TJournalBase& base);

struct TJournalHeader {
  std::string ImagePath;
  TJournalBase Base;
  size_t Bytes = 0;  // where the first record begins
};

// The header at the start of bytes, or nothing when they do not begin with a whole, intact one.
std::optional<TJournalHeader> DecodeJournalHeader(std::span<const uint8_t> bytes);

enum class TRecordCheck {
  Whole,   // intact
  Short,   // the bytes end before the record does
  Broken,  // its check does not match, or it is empty
};

struct TRecordView {
  TRecordCheck Check = TRecordCheck::Short;
  int64_t Offset = 0;
  std::span<const uint8_t> Bytes;  // the new bytes, when Whole
  size_t Size = 0;                 // bytes the record takes, when not Short
};

// The record at the start of rest.
TRecordView DecodeJournalRecord(std::span<const uint8_t> rest);

// Makes record the bytes of one record (reusing its memory).
void EncodeJournalRecord(std::vector<uint8_t>& record, int64_t offset, std::span<const uint8_t> bytes);

}  // namespace vorbelle
