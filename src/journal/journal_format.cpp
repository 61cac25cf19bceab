/*
 * Turns journal headers and records into bytes and back. Numbers are placed byte by byte, so the
 * layout does not depend on the machine's byte order. Decoding compares the stated lengths with
 * the bytes at hand before it reads a checksum or any content behind them. A damaged header yields
 * nothing, while a record view tells bytes that ran out from a failed check, so that a reader can
 * judge how the journal ends.
 */
#include "journal/journal_format.h"

#include <zlib.h>

#include <cstring>

#include "journal/file_fingerprint.h"

namespace vorbelle {
namespace {

constexpr char kMagic[8] = {'V', 'R', 'B', 'J', 'R', 'N', 'L', '1'};
// The sum is 44. DecodeJournalHeader reads the fields at literal offsets (12, 20, 28, 32, 40),
// which must change together with this sum and with the order of the Put calls.
constexpr size_t kFixedHeaderBytes = 8 + 4 + 8 + 8 + 4 + 8 + 4;  // up to the path
// A path longer than any the system takes (PATH_MAX is 4096) marks a broken header.
constexpr uint32_t kLongestPath = 65536;

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  // Lowest byte first: Put(out, 0x0102, 4) appends 02 01 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutAt(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

uint64_t Get(const uint8_t* at, int bytes) {
  uint64_t value = 0;
  // Widened before the shift, since shifting an int by 32 or more is undefined.
  for (int i = 0; i < bytes; ++i) value |= uint64_t(at[i]) << (8 * i);
  return value;
}

uint32_t Crc(std::span<const uint8_t> bytes) {
  return uint32_t(crc32_z(0, bytes.data(), bytes.size()));
}

}  // namespace

bool TJournalBase::Matches(const TFileFingerprint& file) const {
  return Size == file.Size && Hash == file.Hash;
}

TJournalBase BaseOf(const TFileFingerprint& file) { return {file.Size, file.ModifiedAt, file.Hash}; }

std::vector<uint8_t> EncodeJournalHeader(const std::string& imagePath, const TJournalBase& base) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  // For the path "/a.img" this is 44 + 6 + 4 = 54.
  const size_t total = kFixedHeaderBytes + imagePath.size() + kRecordCheckBytes;
  Put(out, total, 4);
  Put(out, uint64_t(base.Size), 8);
  Put(out, uint64_t(int64_t(base.ModifiedAt.tv_sec)), 8);
  Put(out, uint64_t(base.ModifiedAt.tv_nsec), 4);
  Put(out, base.Hash, 8);
  Put(out, imagePath.size(), 4);
  out.insert(out.end(), imagePath.begin(), imagePath.end());
  // The checksum is computed before Put appends it, so it does not cover itself.
  Put(out, Crc(out), 4);
  return out;
}

std::optional<TJournalHeader> DecodeJournalHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFixedHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  const uint8_t* p = bytes.data();
  const uint64_t total = Get(p + 8, 4);
  const uint64_t pathBytes = Get(p + 40, 4);
  if (pathBytes > kLongestPath || total != kFixedHeaderBytes + pathBytes + kRecordCheckBytes ||
      total > bytes.size())
    return std::nullopt;
  // The tests above make total at least 48 and no more than bytes.size(), so both reads stay
  // inside bytes.
  if (Get(p + total - kRecordCheckBytes, 4) != Crc(bytes.first(total - kRecordCheckBytes))) return std::nullopt;
  TJournalHeader header;
  header.Base.Size = int64_t(Get(p + 12, 8));
  header.Base.ModifiedAt.tv_sec = time_t(int64_t(Get(p + 20, 8)));
  header.Base.ModifiedAt.tv_nsec = long(Get(p + 28, 4));
  header.Base.Hash = Get(p + 32, 8);
  header.ImagePath.assign(reinterpret_cast<const char*>(p + kFixedHeaderBytes), pathBytes);
  header.Bytes = total;
  if (header.Base.Size < 0) return std::nullopt;
  return header;
}

TRecordView DecodeJournalRecord(std::span<const uint8_t> rest) {
  TRecordView view;
  if (rest.size() < kRecordHeadBytes) return view;
  const uint64_t length = Get(rest.data() + 8, 4);
  // Subtracting from the known size avoids an overflow in the sum. With 20 bytes in rest, 8 follow
  // the head: a length of 4 leaves exactly the 4 check bytes, a length of 5 leaves 3 and the
  // record is Short.
  if (length > rest.size() - kRecordHeadBytes || rest.size() - kRecordHeadBytes - length < kRecordCheckBytes)
    return view;
  const size_t checked = kRecordHeadBytes + size_t(length);
  // Set for a Broken record as well: ReadJournal compares it with what is left to see whether that
  // record was the last.
  view.Size = checked + kRecordCheckBytes;
  view.Offset = int64_t(Get(rest.data(), 8));
  const bool intact = Get(rest.data() + checked, 4) == Crc(rest.first(checked));
  view.Check = intact && length > 0 ? TRecordCheck::Whole : TRecordCheck::Broken;
  // A view into rest, not a copy: it is valid only as long as the caller's buffer.
  if (view.Check == TRecordCheck::Whole) view.Bytes = rest.subspan(kRecordHeadBytes, size_t(length));
  return view;
}

void EncodeJournalRecord(std::vector<uint8_t>& record, int64_t offset, std::span<const uint8_t> bytes) {
  // bytes must not point into record, because resizing may move or cut its memory.
  record.resize(kRecordHeadBytes + bytes.size() + kRecordCheckBytes);
  uint8_t* p = record.data();
  PutAt(p, uint64_t(offset), 8);
  PutAt(p + 8, bytes.size(), 4);
  std::memcpy(p + kRecordHeadBytes, bytes.data(), bytes.size());
  const size_t checked = kRecordHeadBytes + bytes.size();
  PutAt(p + checked, Crc({p, checked}), 4);
}

}  // namespace vorbelle
