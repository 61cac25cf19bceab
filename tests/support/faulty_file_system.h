#pragma once
// A file system for tests: the real one, except for the calls a test makes fail.
// Safe to call from two threads (the journal syncs from one of its own).

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "image/file_system.h"

namespace vorbelle::test {

enum class FsCall {
  Stat, Lstat, ReadLink, Access, NameMax, ListFolder, MakeFolder, Open, Close, Read, Write, Seek,
  Truncate, PunchHole, Sync, DataSync, Fstat, Chmod, Chown, CopyAcl, CopyAttributes, TryLock, Rename, Unlink,
  SyncFolder,
};

// Which files a fault aims at, told apart by their names.
enum class On { Any, Temporary, Backup, Target };

struct Fault {
  FsCall Call;
  On Aim = On::Any;
  int Nth = 1;       // the nth call that matches fails (counted from 1)
  int Error = EIO;   // its errno
  // The nth write writes half its bytes and succeeds; the write after it
  // fails with Error, or makes no progress at all when Error is 0.
  bool ShortWrite = false;
};

class FaultyFileSystem final : public FileSystem {
 public:
  std::vector<Fault> Faults;
  // Runs before every call, with the path it works on ("" when none is known).
  std::function<void(FsCall, const std::string&)> Before;
  // Every call made, with its path.
  std::vector<std::pair<FsCall, std::string>> Calls;

  static On Kind(const std::string& path) {
    if (path.find(".vorbelle-tmp") != std::string::npos) return On::Temporary;
    if (path.find(".vorbelle-bak") != std::string::npos) return On::Backup;
    return On::Target;
  }

  int Count(FsCall call, On aim = On::Any) const {
    const std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [c, path] : Calls) n += c == call && (aim == On::Any || Kind(path) == aim);
    return n;
  }

  int Stat(const std::string& path, struct stat& st) override {
    return Or(Hit(FsCall::Stat, path), [&] { return real_.Stat(path, st); });
  }
  int Lstat(const std::string& path, struct stat& st) override {
    return Or(Hit(FsCall::Lstat, path), [&] { return real_.Lstat(path, st); });
  }
  int ReadLink(const std::string& path, std::string& target) override {
    return Or(Hit(FsCall::ReadLink, path), [&] { return real_.ReadLink(path, target); });
  }
  int Access(const std::string& path, int how) override {
    return Or(Hit(FsCall::Access, path), [&] { return real_.Access(path, how); });
  }
  long NameMax(const std::string& folder) override {
    Hit(FsCall::NameMax, folder);
    return real_.NameMax(folder);
  }
  int ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    return Or(Hit(FsCall::ListFolder, folder), [&] { return real_.ListFolder(folder, names); });
  }
  int MakeFolder(const std::string& path, mode_t mode) override {
    return Or(Hit(FsCall::MakeFolder, path), [&] { return real_.MakeFolder(path, mode); });
  }
  int Open(const std::string& path, int flags, mode_t mode, int& fd) override {
    if (const int err = Hit(FsCall::Open, path)) return err;
    const int err = real_.Open(path, flags, mode, fd);
    const std::lock_guard lock(mutex_);
    if (!err) paths_[fd] = path;
    return err;
  }
  int Close(int fd) override {
    const std::string path = PathOf(fd);
    {
      const std::lock_guard lock(mutex_);
      paths_.erase(fd);
    }
    const int err = Hit(FsCall::Close, path);
    const int closed = real_.Close(fd);  // closed whatever the fault says, as on Linux
    return err ? err : closed;
  }
  int Read(int fd, std::span<uint8_t> into, size_t& got) override {
    return Or(Hit(FsCall::Read, PathOf(fd)), [&] { return real_.Read(fd, into, got); });
  }
  int Write(int fd, std::span<const uint8_t> bytes, size_t& written) override {
    bool noProgress = false;
    if (const int err = Hit(FsCall::Write, PathOf(fd), &bytes, &noProgress)) return err;
    if (noProgress) {
      written = 0;
      return 0;
    }
    return real_.Write(fd, bytes, written);
  }
  int Seek(int fd, off_t offset) override { return Or(Hit(FsCall::Seek, PathOf(fd)), [&] { return real_.Seek(fd, offset); }); }
  int Truncate(int fd, off_t size) override {
    return Or(Hit(FsCall::Truncate, PathOf(fd)), [&] { return real_.Truncate(fd, size); });
  }
  int PunchHole(int fd, off_t offset, off_t length) override {
    return Or(Hit(FsCall::PunchHole, PathOf(fd)), [&] { return real_.PunchHole(fd, offset, length); });
  }
  int Sync(int fd) override { return Or(Hit(FsCall::Sync, PathOf(fd)), [&] { return real_.Sync(fd); }); }
  int DataSync(int fd) override {
    return Or(Hit(FsCall::DataSync, PathOf(fd)), [&] { return real_.DataSync(fd); });
  }
  int Fstat(int fd, struct stat& st) override { return Or(Hit(FsCall::Fstat, PathOf(fd)), [&] { return real_.Fstat(fd, st); }); }
  int Chmod(int fd, mode_t mode) override { return Or(Hit(FsCall::Chmod, PathOf(fd)), [&] { return real_.Chmod(fd, mode); }); }
  int Chown(int fd, uid_t uid, gid_t gid) override {
    return Or(Hit(FsCall::Chown, PathOf(fd)), [&] { return real_.Chown(fd, uid, gid); });
  }
  int CopyAcl(const std::string& from, int to) override {
    return Or(Hit(FsCall::CopyAcl, PathOf(to)), [&] { return real_.CopyAcl(from, to); });
  }
  int CopyAttributes(const std::string& from, int to) override {
    return Or(Hit(FsCall::CopyAttributes, PathOf(to)), [&] { return real_.CopyAttributes(from, to); });
  }
  int TryLock(int fd) override { return Or(Hit(FsCall::TryLock, PathOf(fd)), [&] { return real_.TryLock(fd); }); }
  int Rename(const std::string& from, const std::string& to) override {
    return Or(Hit(FsCall::Rename, from), [&] { return real_.Rename(from, to); });
  }
  int Unlink(const std::string& path) override { return Or(Hit(FsCall::Unlink, path), [&] { return real_.Unlink(path); }); }
  int SyncFolder(const std::string& folder) override {
    return Or(Hit(FsCall::SyncFolder, folder), [&] { return real_.SyncFolder(folder); });
  }

 private:
  // The fault's errno, or what the real call answers when there is none.
  template <class RealCall>
  static int Or(int fault, RealCall&& real) {
    return fault ? fault : real();
  }

  std::string PathOf(int fd) const {
    const std::lock_guard lock(mutex_);
    const auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
  }

  // Records the call and returns the errno of a fault that hits it (0 for
  // none); a short write shortens bytes, or sets noProgress.
  int Hit(FsCall call, const std::string& path, std::span<const uint8_t>* bytes = nullptr,
          bool* noProgress = nullptr) {
    const std::lock_guard lock(mutex_);
    if (Before) Before(call, path);
    Calls.emplace_back(call, path);
    seen_.resize(Faults.size(), 0);
    int err = 0;
    bool stalled = false;
    for (size_t i = 0; i < Faults.size(); ++i) {
      const Fault& f = Faults[i];
      if (f.Call != call || (f.Aim != On::Any && Kind(path) != f.Aim)) continue;
      const int n = ++seen_[i];  // every fault counts the call, also one that another fault hits
      if (err || stalled) continue;
      if (n == f.Nth && f.ShortWrite && bytes) {
        *bytes = bytes->first(bytes->size() / 2);
        stalled = bytes->empty();
      } else if (n == f.Nth) {
        err = f.Error;
      } else if (f.ShortWrite && n == f.Nth + 1) {
        err = f.Error;
        stalled = f.Error == 0;
      }
    }
    if (noProgress) *noProgress = stalled;
    return err;
  }

  FileSystem& real_ = RealFileSystem();
  std::map<int, std::string> paths_;
  std::vector<int> seen_;
  // Recursive: a Before hook may call the file system again.
  mutable std::recursive_mutex mutex_;
};

// Installs a file system for one scope.
class FileSystemScope {
 public:
  explicit FileSystemScope(FileSystem& fs) : previous_(InstallFileSystem(&fs)) {}
  ~FileSystemScope() { InstallFileSystem(previous_); }
  FileSystemScope(const FileSystemScope&) = delete;
  FileSystemScope& operator=(const FileSystemScope&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace vorbelle::test
