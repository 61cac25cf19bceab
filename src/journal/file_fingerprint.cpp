#include "journal/file_fingerprint.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "image/file_system.h"
#include "journal/byte_hash.h"

namespace vorbelle {
namespace {

constexpr int64_t kNano = 1000000000;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * kNano + t.tv_nsec; }

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// How long one tick of the clock that stamps files may be. The kernel stamps
// them from its coarse clock; a file system that keeps whole seconds only
// (or two, as FAT) shows no nanoseconds at all.
int64_t StampTick(const struct stat& st) {
  if (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0) return 2 * kNano;
  timespec res{};
  int64_t tick = 10000000;  // 10 ms at least: a jiffy is 1 to 10 ms
  if (::clock_getres(CLOCK_REALTIME_COARSE, &res) == 0) tick = std::max(tick, 2 * Nanoseconds(res));
  return tick;
}

// A write after takenAt gets a later stamp only once a tick has passed since
// the last one.
bool Racy(const struct stat& st, const timespec& takenAt) {
  const int64_t latest = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
  return Nanoseconds(takenAt) < latest + StampTick(st);
}

// Hashes the file at path as it is now; false when it cannot be read whole.
bool HashFile(FileSystem& fs, const std::string& path, int64_t size, uint64_t& hash) {
  int fd = -1;
  if (fs.Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0, fd) != 0) return false;
  TByteHasher hasher;
  std::vector<uint8_t> chunk(size_t(1) << 20);
  int64_t done = 0;
  bool ok = true;
  for (;;) {
    size_t got = 0;
    if (fs.Read(fd, chunk, got) != 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    hasher.Add({chunk.data(), got});
    done += int64_t(got);
  }
  fs.Close(fd);
  hash = hasher.Value();
  return ok && done == size;
}

}  // namespace

TFileFingerprint FingerprintOf(const struct stat& st, const timespec& takenAt) {
  TFileFingerprint f;
  f.Device = uint64_t(st.st_dev);
  f.Inode = uint64_t(st.st_ino);
  f.Size = int64_t(st.st_size);
  f.ModifiedAt = st.st_mtim;
  f.ChangedAt = st.st_ctim;
  f.Racy = Racy(st, takenAt);
  return f;
}

TFileFingerprint FingerprintOf(const struct stat& st, const timespec& takenAt, std::span<const uint8_t> bytes) {
  TFileFingerprint f = FingerprintOf(st, takenAt);
  f.Hash = HashBytes(bytes);
  f.HashKnown = true;
  return f;
}

TFileFingerprint FingerprintOfFile(const std::string& path, FileSystem* fs) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct stat st {};
  if (files.Stat(path, st) != 0) {
    TFileFingerprint none;
    none.Size = -1;
    return none;
  }
  return FingerprintOf(st, now);
}

TFileFingerprint FingerprintOfWritten(const std::string& path, std::span<const uint8_t> bytes, FileSystem* fs) {
  TFileFingerprint f = FingerprintOfFile(path, fs);
  if (f.Size >= 0) {
    f.Hash = HashBytes(bytes);
    f.HashKnown = true;
  }
  return f;
}

TDiskCheck CheckOnDisk(const std::string& path, const TFileFingerprint& known, FileSystem* fs,
                       const std::function<uint64_t()>& knownHash) {
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  TDiskCheck check;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct stat st {};
  if (const int err = files.Stat(path, st)) {
    check.State = err == ENOENT || err == ENOTDIR ? TDiskState::Vanished : TDiskState::Unknown;
    check.Error = check.State == TDiskState::Unknown ? err : 0;
    return check;
  }
  check.Now = known;
  check.Now.Device = uint64_t(st.st_dev);
  check.Now.Inode = uint64_t(st.st_ino);
  check.Now.Size = int64_t(st.st_size);
  check.Now.ModifiedAt = st.st_mtim;
  check.Now.ChangedAt = st.st_ctim;
  if (!S_ISREG(st.st_mode) || int64_t(st.st_size) != known.Size || !Same(st.st_mtim, known.ModifiedAt)) {
    check.State = TDiskState::Changed;
    return check;
  }
  const bool sameFile = uint64_t(st.st_dev) == known.Device && uint64_t(st.st_ino) == known.Inode &&
                        Same(st.st_ctim, known.ChangedAt);
  if (sameFile && !known.Racy) {
    check.State = TDiskState::Unchanged;
    return check;
  }
  // Same size and time, but another inode or a status change since (or the
  // times could not tell): only the bytes can say. One that cannot be read
  // cannot be shown to be the same.
  if (!known.HashKnown) {
    if (!knownHash) {
      check.State = TDiskState::Changed;
      return check;
    }
    check.Now.Hash = knownHash();
    check.Now.HashKnown = true;
  }
  uint64_t hash = 0;
  const bool read = HashFile(files, path, known.Size, hash);
  check.State = read && hash == check.Now.Hash ? TDiskState::Unchanged : TDiskState::Changed;
  check.Now.Racy = Racy(st, now);
  return check;
}

}  // namespace vorbelle
