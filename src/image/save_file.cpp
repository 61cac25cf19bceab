#include "image/save_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "image/file_system.h"
#include "image/same_file.h"
#include "image/save_names.h"

namespace vorbelle {
namespace {

constexpr size_t kChunk = size_t{1} << 20;  // bytes between two progress reports
constexpr size_t kBlock = 4096;             // the unit of holes in sparse files
// Bytes written between two flushes of a big file: the final flush then waits
// for little, and the windows keep painting while the disk catches up.
constexpr uint64_t kFlushEvery = uint64_t{32} << 20;

SaveResult Failed(int err, std::string oldBytesAt = {}) {
  SaveResult r;
  r.Error = err;
  r.OldBytesAt = std::move(oldBytesAt);
  return r;
}

// A descriptor that closes itself through the file system that opened it.
class FsFile {
 public:
  explicit FsFile(FileSystem& fs) : fs_(fs) {}
  ~FsFile() { Close(); }
  FsFile(const FsFile&) = delete;
  FsFile& operator=(const FsFile&) = delete;

  int Open(const std::string& path, int flags, mode_t mode) {
    Close();
    const int err = fs_.Open(path, flags, mode, fd_);
    if (err) fd_ = -1;
    return err;
  }
  // Closes now and reports the error of close(), which may carry a delayed write error.
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 ? fs_.Close(fd) : 0;
  }
  int Fd() const { return fd_; }

 private:
  FileSystem& fs_;
  int fd_ = -1;
};

// Removes a file on every way out except the one that keeps it.
class Remover {
 public:
  Remover(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  ~Remover() {
    if (!path_.empty()) fs_.Unlink(path_);
  }
  Remover(const Remover&) = delete;
  Remover& operator=(const Remover&) = delete;
  void Keep() { path_.clear(); }

 private:
  FileSystem& fs_;
  std::string path_;
};

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symlinks to the file that should receive the bytes. A missing final
// name is fine (the file is new).
int ResolveTarget(FileSystem& fs, std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (const int err = fs.Lstat(path, st)) {
      if (err != ENOENT) return err;
      target = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = path;
      return 0;
    }
    std::string link;
    if (const int err = fs.ReadLink(path, link)) return err;
    path = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
  }
  return ELOOP;
}

bool InGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Fewer blocks than bytes: the file has holes, and a save keeps them.
bool IsSparse(const struct stat& st) { return off_t(st.st_blocks) * 512 < st.st_size; }

bool AllZero(std::span<const uint8_t> b) {
  return b.empty() || (b[0] == 0 && std::memcmp(b.data(), b.data() + 1, b.size() - 1) == 0);
}

// Counts the bytes a save has moved, for the caller's progress display.
class Progress {
 public:
  Progress(const std::function<void(uint64_t, uint64_t)>& report, uint64_t total)
      : report_(report), total_(total) {}
  void Add(uint64_t bytes) {
    done_ += bytes;
    if (report_) report_(done_, total_);
  }

 private:
  const std::function<void(uint64_t, uint64_t)>& report_;
  uint64_t total_;
  uint64_t done_ = 0;
};

// What becomes of blocks that hold only zeros.
enum class Zeros {
  Written,  // written like any others
  Skipped,  // left out of a new, empty file: they read back as zeros
  Punched,  // made holes in a file being rewritten (written where it cannot have holes)
};

// Writes a file from its start in chunks, then sets its length.
class Writer {
 public:
  Writer(FileSystem& fs, int fd, Zeros zeros) : fs_(fs), fd_(fd), zeros_(zeros) {}

  // The chunk goes after the previous ones; all chunks but the last are whole blocks.
  int Put(std::span<const uint8_t> chunk) {
    if (const int err = PutChunk(chunk)) return err;
    unflushed_ += chunk.size();
    if (unflushed_ < kFlushEvery) return 0;
    unflushed_ = 0;
    return fs_.Sync(fd_);
  }

  int Finish() { return fs_.Truncate(fd_, offset_); }

 private:
  int PutChunk(std::span<const uint8_t> chunk) {
    if (zeros_ == Zeros::Written) return Data(chunk);
    // Runs of data blocks and of zero blocks, each handled at once.
    size_t run = 0;
    bool zeroRun = false;
    for (size_t at = 0; at < chunk.size(); at += kBlock) {
      const bool zero = AllZero(chunk.subspan(at, std::min(kBlock, chunk.size() - at)));
      if (at > run && zero != zeroRun) {
        if (const int err = Run(chunk.subspan(run, at - run), zeroRun)) return err;
        run = at;
      }
      zeroRun = zero;
    }
    return run < chunk.size() ? Run(chunk.subspan(run), zeroRun) : 0;
  }

  int Run(std::span<const uint8_t> bytes, bool zero) {
    if (!zero) return Data(bytes);
    if (zeros_ == Zeros::Punched && canPunch_) {
      const int err = fs_.PunchHole(fd_, offset_, off_t(bytes.size()));
      if (err == 0) {
        offset_ += off_t(bytes.size());
        return 0;
      }
      if (err != EOPNOTSUPP && err != ENOSYS) return err;
      canPunch_ = false;  // this file system has no holes to make: write the zeros
      return Data(bytes);
    }
    if (zeros_ == Zeros::Punched) return Data(bytes);
    offset_ += off_t(bytes.size());
    return 0;
  }

  int Data(std::span<const uint8_t> bytes) {
    if (position_ != offset_) {
      if (const int err = fs_.Seek(fd_, offset_)) return err;
      position_ = offset_;
    }
    while (!bytes.empty()) {
      size_t written = 0;
      if (const int err = fs_.Write(fd_, bytes, written)) return err;
      if (written == 0) return EIO;  // no progress and no error: do not spin
      bytes = bytes.subspan(written);
      position_ += off_t(written);
    }
    offset_ = position_;
    return 0;
  }

  FileSystem& fs_;
  int fd_;
  Zeros zeros_;
  bool canPunch_ = true;
  uint64_t unflushed_ = 0;
  off_t offset_ = 0;    // where the next chunk goes
  off_t position_ = 0;  // the descriptor's position
};

int WriteBytes(Writer& writer, std::span<const uint8_t> bytes, Progress& progress) {
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    const auto chunk = bytes.subspan(at, std::min(kChunk, bytes.size() - at));
    if (const int err = writer.Put(chunk)) return err;
    progress.Add(chunk.size());
  }
  return writer.Finish();
}

// Copies an open file from its start to its end.
int CopyFile(FileSystem& fs, int from, Writer& to, Progress* progress) {
  if (const int err = fs.Seek(from, 0)) return err;
  std::vector<uint8_t> buffer(kChunk);
  for (;;) {
    size_t filled = 0;
    while (filled < buffer.size()) {
      size_t got = 0;
      if (const int err = fs.Read(from, std::span(buffer).subspan(filled), got)) return err;
      if (got == 0) break;
      filled += got;
    }
    if (filled > 0) {
      if (const int err = to.Put({buffer.data(), filled})) return err;
      if (progress) progress->Add(filled);
    }
    if (filled < buffer.size()) break;
  }
  return to.Finish();
}

std::string RandomCharacters() {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::string chars(ScratchRandomLength, '0');
  for (char& c : chars) c = kAlphabet[device() % (sizeof kAlphabet - 1)];
  return chars;
}

std::string DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/vorbelle";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.cache/vorbelle";
}

std::string CacheFolderOf(const SaveOptions& options) {
  return options.CacheFolder.empty() ? DefaultCacheFolder() : options.CacheFolder;
}

// Makes the folder and the missing ones above it, private to the user.
int MakeFolders(FileSystem& fs, const std::string& path) {
  struct stat st {};
  if (fs.Stat(path, st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const std::string parent = DirectoryOf(path);
  if (parent != path && parent != "." && parent != "/")
    if (const int err = MakeFolders(fs, parent)) return err;
  const int err = fs.MakeFolder(path, 0700);
  return err == EEXIST ? 0 : err;
}

// A backup is made writable by its owner (0600). A save that has its new
// bytes in place but cannot remove its backup takes the owner's write bit
// away: such a backup is of no use, and the next save removes it. One that
// keeps the bit belongs to a save that did not finish, and only the user
// decides what becomes of it.
constexpr mode_t kFinishedBackupMode = 0400;

bool IsFinishedBackup(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The scratch files of one target: new ones for this save, and the ones a
// killed save of the same file left behind.
class Scratch {
 public:
  Scratch(FileSystem& fs, const std::string& target, std::string folder, std::string cache)
      : fs_(fs), folder_(std::move(folder)), name_(NameOf(target)), cache_(std::move(cache)) {
    std::error_code ec;
    absolute_ = std::filesystem::absolute(target, ec).lexically_normal().string();
    if (ec) absolute_ = target;
  }

  // Creates a new scratch file, locked against the leftover cleaning of other saves.
  int Create(ScratchKind kind, bool inCache, mode_t mode, FsFile& file, std::string& path) {
    const std::string folder = inCache ? cache_ : folder_;
    if (folder.empty()) return ENOENT;
    if (inCache)
      if (const int err = MakeFolders(fs_, folder)) return err;
    const ScratchNaming naming = Naming(inCache);
    int err = EEXIST;
    const int flags = (kind == ScratchKind::Backup ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
      path = folder + "/" + ScratchName(naming, kind, RandomCharacters());
      err = file.Open(path, flags, mode);
    }
    if (err == 0) fs_.TryLock(file.Fd());  // a file system without locks only loses the guard
    return err;
  }

  // Removes what a killed save left of the new bytes: temporary files of this
  // target that no running save holds locked. The target has its old bytes.
  void RemoveTemporaryLeftovers() {
    ForUnheld(false, ScratchKind::Temporary, [this](const std::string& path, const struct stat&) {
      fs_.Unlink(path);
    });
  }

  // Removes the backups of saves that finished but could not remove them.
  void RemoveFinishedBackups() {
    for (const bool inCache : {false, true})
      ForUnheld(inCache, ScratchKind::Backup, [this](const std::string& path, const struct stat& st) {
        if (IsFinishedBackup(st)) fs_.Unlink(path);
      });
  }

  // The backups of saves that did not finish, which no running save holds, the newest first.
  std::vector<std::string> UnfinishedBackups() {
    std::vector<std::pair<struct timespec, std::string>> found;
    for (const bool inCache : {false, true})
      ForUnheld(inCache, ScratchKind::Backup, [&found](const std::string& path, const struct stat& st) {
        if (!IsFinishedBackup(st)) found.emplace_back(st.st_mtim, path);
      });
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec > b.first.tv_sec : a.first.tv_nsec > b.first.tv_nsec;
    });
    std::vector<std::string> paths;
    for (auto& [time, path] : found) paths.push_back(std::move(path));
    return paths;
  }

 private:
  ScratchNaming Naming(bool inCache) {
    const std::string& folder = inCache ? cache_ : folder_;
    return {inCache ? std::string_view(absolute_) : std::string_view(name_), name_, !inCache,
            fs_.NameMax(folder)};
  }

  // Calls act(path, stat) for each scratch file of this target and kind, beside
  // it or in the cache, that is a regular file no running save holds locked;
  // the lock is held meanwhile.
  template <class Act>
  void ForUnheld(bool inCache, ScratchKind kind, Act act) {
    const std::string& folder = inCache ? cache_ : folder_;
    if (folder.empty()) return;
    std::vector<std::string> names;
    if (fs_.ListFolder(folder, names) != 0) return;  // a folder we may not read keeps its files
    const ScratchNaming naming = Naming(inCache);
    for (const std::string& entry : names) {
      if (!IsScratchName(naming, kind, entry)) continue;
      const std::string path = folder + "/" + entry;
      FsFile file(fs_);
      if (file.Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0) != 0) continue;
      struct stat st {};
      if (fs_.Fstat(file.Fd(), st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (fs_.TryLock(file.Fd()) != 0) continue;  // a save that is still running
      act(path, st);
    }
  }

  FileSystem& fs_;
  std::string folder_;
  std::string name_;
  std::string cache_;
  std::string absolute_;
};

struct Job {
  FileSystem& fs;
  std::string target;
  std::string folder;
  std::span<const uint8_t> bytes;
  const SaveOptions& options;
  Scratch& scratch;
};

// Whether a renamed copy would be everything the file is: the only name of
// its inode, an owner and group the user can give the copy, and a folder that
// takes a new file. ACLs and attributes are checked when they are copied.
bool RenameKeepsEverything(FileSystem& fs, const struct stat& old, const std::string& folder) {
  if (old.st_nlink != 1) return false;
  const uid_t me = ::geteuid();
  if (me != 0 && (old.st_uid != me || !InGroup(old.st_gid))) return false;
  return fs.Access(folder, W_OK | X_OK) == 0;
}

// The failures of a rename strategy that writing in place gets round.
bool InPlaceMayDo(int err) { return err == EACCES || err == EPERM || err == EBUSY; }

// Writes a temporary file beside the target and renames it over the target.
// For an existing target (old), sets fallBack instead of failing when the
// copy could not keep something of the file.
SaveResult SaveByRename(Job& job, const struct stat* old, bool& fallBack) {
  FileSystem& fs = job.fs;
  // A new file is made as any new file is; a replacement stays private until
  // it has the old file's mode.
  const bool exactMode = old || job.options.ModeIfMissing;
  FsFile temp(fs);
  std::string tempPath;
  if (const int err = job.scratch.Create(ScratchKind::Temporary, false, exactMode ? 0600 : 0666, temp, tempPath)) {
    fallBack = old && InPlaceMayDo(err);
    return Failed(err);
  }
  Remover remover(fs, tempPath);

  if (old && (fs.CopyAcl(job.target, temp.Fd()) != 0 || fs.CopyAttributes(job.target, temp.Fd()) != 0)) {
    fallBack = true;
    return {};
  }
  Progress progress(job.options.Progress, job.bytes.size());
  Writer writer(fs, temp.Fd(), old && IsSparse(*old) ? Zeros::Skipped : Zeros::Written);
  if (const int err = WriteBytes(writer, job.bytes, progress)) return Failed(err);
  if (old) {
    // After the bytes: a write by anyone but root clears set-id bits. Owner
    // before mode: chown clears them too, and the mode puts them back.
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        fs.Chown(temp.Fd(), old->st_uid, old->st_gid) != 0) {
      fallBack = true;
      return {};
    }
    if (const int err = fs.Chmod(temp.Fd(), old->st_mode & 07777)) return Failed(err);
  } else if (job.options.ModeIfMissing) {
    if (const int err = fs.Chmod(temp.Fd(), *job.options.ModeIfMissing & 07777)) return Failed(err);
  }
  if (const int err = fs.Sync(temp.Fd())) return Failed(err);
  struct stat now {};
  fs.Fstat(temp.Fd(), now);
  if (const int err = temp.Close()) return Failed(err);
  if (const int err = fs.Rename(tempPath, job.target)) {
    fallBack = old && InPlaceMayDo(err);
    return Failed(err);
  }
  remover.Keep();

  SaveResult saved;
  saved.Saved = true;
  saved.Strategy = SaveStrategy::Rename;
  saved.Mode = now.st_mode & 07777;
  // The bytes are in place whatever the folder says now: a failed flush is a note.
  saved.FolderSyncError = fs.SyncFolder(job.folder);
  return saved;
}

// Puts the backup's bytes back into the target.
int Restore(FileSystem& fs, const std::string& target, int backup, Zeros zeros) {
  FsFile file(fs);
  if (const int err = file.Open(target, O_WRONLY | O_CLOEXEC, 0)) return err;
  Writer writer(fs, file.Fd(), zeros);
  if (const int err = CopyFile(fs, backup, writer, nullptr)) return err;
  if (const int err = fs.Sync(file.Fd())) return err;
  return file.Close();
}

// Rewrites the target's own inode, so its links, owner and everything else
// stay; a complete copy of the old bytes waits beside it (or in the cache)
// until the new ones are on disk.
SaveResult SaveInPlace(Job& job, const struct stat& old) {
  FileSystem& fs = job.fs;
  FsFile target(fs);
  if (const int err = target.Open(job.target, O_WRONLY | O_CLOEXEC, 0)) return Failed(err);
  FsFile source(fs);
  if (const int err = source.Open(job.target, O_RDONLY | O_CLOEXEC, 0)) return Failed(err);

  // Beside the file when its folder takes one, in the user's cache otherwise.
  FsFile backup(fs);
  std::string backupPath;
  int err = fs.Access(job.folder, W_OK | X_OK) == 0
                ? job.scratch.Create(ScratchKind::Backup, false, 0600, backup, backupPath)
                : EACCES;
  if (err == EACCES || err == EPERM || err == EROFS)
    err = job.scratch.Create(ScratchKind::Backup, true, 0600, backup, backupPath);
  if (err) return Failed(err);
  Remover remover(fs, backupPath);

  const Zeros holes = IsSparse(old) ? Zeros::Skipped : Zeros::Written;
  Progress progress(job.options.Progress, uint64_t(old.st_size) + job.bytes.size());
  {
    Writer copy(fs, backup.Fd(), holes);
    if (const int err = CopyFile(fs, source.Fd(), copy, &progress)) return Failed(err);
    if (const int err = fs.Sync(backup.Fd())) return Failed(err);
  }
  source.Close();
  // The backup's bytes are on disk; its name may not be yet, which only
  // matters if the machine fails in the next moments.
  fs.SyncFolder(DirectoryOf(backupPath));

  // From here on the file changes: a failure puts the old bytes back.
  const Zeros rewrite = IsSparse(old) ? Zeros::Punched : Zeros::Written;
  Writer writer(fs, target.Fd(), rewrite);
  err = WriteBytes(writer, job.bytes, progress);
  if (!err) err = fs.Sync(target.Fd());
  if (!err) err = target.Close();
  if (err) {
    target.Close();
    if (Restore(fs, job.target, backup.Fd(), rewrite) != 0) {
      remover.Keep();  // the only whole copy of the old bytes
      return Failed(err, backupPath);
    }
    return Failed(err);
  }

  // The new bytes are in: the backup goes, or, when it cannot, is marked
  // finished for the next save to take away.
  if (fs.Unlink(backupPath) != 0) fs.Chmod(backup.Fd(), kFinishedBackupMode);
  remover.Keep();

  SaveResult saved;
  saved.Saved = true;
  saved.Strategy = SaveStrategy::InPlace;
  saved.Mode = old.st_mode & 07777;
  return saved;
}

SaveResult Save(const std::string& path, std::span<const uint8_t> bytes, const SaveOptions& options) {
  FileSystem& fs = options.Fs ? *options.Fs : CurrentFileSystem();
  if (path.empty()) return Failed(ENOENT);
  std::string target;
  if (const int err = ResolveTarget(fs, path, target)) return Failed(err);
  if (const std::optional<std::string> held = HeldFileAt(target, options.HeldFiles, options.OwnFile, &fs)) {
    SaveResult refused = Failed(ErrHeldOpen);
    refused.HeldFile = *held;
    return refused;
  }

  struct stat old {};
  const int statError = fs.Stat(target, old);
  const bool exists = statError == 0;
  if (!exists && statError != ENOENT) return Failed(statError);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Failed(EISDIR);
    // Renaming over a device or a pipe would replace the node itself.
    if (!S_ISREG(old.st_mode)) return Failed(ErrNotRegularFile);
    // A rename needs only the folder's permission; a file the user may not
    // write is still refused, as opening it for writing would be.
    if (const int err = fs.Access(target, W_OK)) return Failed(err);
  }

  const std::string folder = DirectoryOf(target);
  Scratch scratch(fs, target, folder, CacheFolderOf(options));
  scratch.RemoveTemporaryLeftovers();
  Job job{fs, target, folder, bytes, options, scratch};

  // A new file is always made by rename; only an old one can fall back.
  SaveResult result;
  bool inPlace = exists && !RenameKeepsEverything(fs, old, folder);
  if (!inPlace) result = SaveByRename(job, exists ? &old : nullptr, inPlace);
  if (inPlace) result = SaveInPlace(job, old);
  // The backup of a killed save may be the only whole copy of the file's
  // bytes, whatever this save wrote: it stays until the user has decided.
  if (result.Saved) scratch.RemoveFinishedBackups();
  return result;
}

}  // namespace

SaveResult SaveFile(const std::string& path, std::span<const uint8_t> bytes, const SaveOptions& options) {
  try {
    return Save(path, bytes, options);
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM);
  }
}

std::vector<std::string> UnfinishedSaveBackups(const std::string& path, const SaveOptions& options) {
  try {
    FileSystem& fs = options.Fs ? *options.Fs : CurrentFileSystem();
    std::string target;
    if (path.empty() || ResolveTarget(fs, path, target) != 0) return {};
    Scratch scratch(fs, target, DirectoryOf(target), CacheFolderOf(options));
    return scratch.UnfinishedBackups();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

int RemoveUnfinishedSaveBackup(const std::string& backup, const SaveOptions& options) {
  FileSystem& fs = options.Fs ? *options.Fs : CurrentFileSystem();
  return fs.Unlink(backup);
}

std::optional<mode_t> PermissionBitsOf(const std::string& path) {
  struct stat st {};
  if (CurrentFileSystem().Stat(path, st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

}  // namespace vorbelle
