#pragma once
// What a file was when it was opened or last saved, and whether the file on
// disk is still that: the check before a save overwrites it and at a view's
// activation.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>

namespace vorbelle {

class FileSystem;

struct TFileFingerprint {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  timespec ModifiedAt{};  // the modification time, which any program may set back
  timespec ChangedAt{};   // the status change time, which every write and touch moves and nobody sets
  uint64_t Hash = 0;      // HashBytes of the file's bytes, once HashKnown
  // The bytes are hashed when first needed, not when the file is read: an
  // image that is opened and only looked at never costs a pass over it.
  bool HashKnown = false;
  // The file was written so shortly before it was looked at that a write in
  // the same tick of the file system's clock would leave both times as they
  // are: the next check compares the bytes.
  bool Racy = false;
};

// The fingerprint of a file seen as st (looked at no earlier than takenAt) whose bytes are bytes.
TFileFingerprint FingerprintOf(const struct stat& st, const timespec& takenAt, std::span<const uint8_t> bytes);
// The same without its bytes' hash (HashKnown false), for whoever holds the
// bytes and hashes them when the hash is first needed.
TFileFingerprint FingerprintOf(const struct stat& st, const timespec& takenAt);

// The fingerprint, without its bytes' hash, of the file at path as it is
// now, or nothing (Size -1) when it cannot be looked at.
TFileFingerprint FingerprintOfFile(const std::string& path, FileSystem* fs = nullptr);

// The fingerprint of the file at path that was just written with bytes, or
// nothing (Size -1) when it cannot be looked at.
TFileFingerprint FingerprintOfWritten(const std::string& path, std::span<const uint8_t> bytes,
                                      FileSystem* fs = nullptr);

enum class TDiskState {
  Unchanged,  // the file holds what the fingerprint says
  Changed,    // another program wrote it, replaced it or touched it
  Vanished,   // no file by that name any more (not "changed": a save makes it again)
  Unknown,    // it could not be looked at (Error says why); a save will report its own failure
};

struct TDiskCheck {
  TDiskState State = TDiskState::Unknown;
  // The file now; when Unchanged, the fingerprint to keep, so that the next
  // check costs one stat again.
  TFileFingerprint Now;
  int Error = 0;  // errno of Unknown
};

// Whether the file at path is still the one the fingerprint describes. Costs
// one stat; the file is read and hashed only when its size and modification
// time agree but its inode or status change time moved (or the fingerprint is
// racy), and then a fingerprint whose hash is not known yet asks knownHash
// for it (without one, the file cannot be shown to be the same).
TDiskCheck CheckOnDisk(const std::string& path, const TFileFingerprint& known, FileSystem* fs = nullptr,
                       const std::function<uint64_t()>& knownHash = {});

}  // namespace vorbelle
