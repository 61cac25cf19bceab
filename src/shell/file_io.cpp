#include "shell/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace vorbelle {
namespace {

// Owns one file descriptor.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports the error of close(), which may carry a delayed write error.
  int Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

// Removes the temporary file on every way out except a successful rename.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

WriteResult Failure(int err) { return {false, std::strerror(err)}; }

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
// name is fine (the file is new); any other lstat failure is returned in err.
std::optional<std::string> ResolveTarget(std::string path, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      err = errno;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return std::nullopt;
    }
    // The link changed between lstat and readlink; look at it again.
    if (size_t(n) == link.size()) continue;
    link.resize(size_t(n));
    path = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
  }
  err = ELOOP;
  return std::nullopt;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress and no error: do not spin
    bytes = bytes.subspan(size_t(n));
  }
  return 0;
}

// 0666 less the process umask. umask() can only be read by setting it, which
// is harmless here: the program does all file work on its one GUI thread.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReadResult ReadWholeFile(const std::string& path) {
  ReadResult result{ReadResult::Status::CannotOpen, {}};
  // O_NONBLOCK: opening a pipe must not wait for a writer. Regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.Valid()) return result;
  struct stat st {};
  // Directories open for reading on POSIX, and devices or pipes have no size
  // to read up to: only regular files are images.
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  if (st.st_size > MaxImageFileSize) {
    result.status = ReadResult::Status::TooLarge;
    return result;
  }
  try {
    result.bytes.resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    result.status = ReadResult::Status::NoMemory;
    return result;
  }
  // Reads exactly the size seen at opening: bytes appended meanwhile are not
  // taken, and a file that shrank is a failed read.
  size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = ::read(fd.Get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result.bytes = {};
      return result;
    }
    done += size_t(n);
  }
  result.status = ReadResult::Status::Ok;
  return result;
}

WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  if (path.empty()) return Failure(ENOENT);
  int err = 0;
  const std::optional<std::string> target = ResolveTarget(path, err);
  if (!target) return Failure(err);

  struct stat old {};
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Failure(errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return Failure(EISDIR);
    // Renaming over a device or a pipe would replace the node itself.
    if (!S_ISREG(old.st_mode)) return Failure(ENOTSUP);
    // The rename needs only the folder's permission; a file the user may not
    // write is still refused, as opening it for writing would be.
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) return Failure(errno);
  }

  const std::string folder = DirectoryOf(*target);
  std::string temp = folder + "/." + NameOf(*target) + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.Valid()) return Failure(errno);
  TempFileGuard guard(temp);

  if (const int e = WriteAll(fd.Get(), bytes)) return Failure(e);
  if (exists) {
    // Owner first: chown clears set-id bits that fchmod then restores. A user
    // who may not give the file away keeps it as their own, so failure is fine.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int kept = ::fchown(fd.Get(), old.st_uid, old.st_gid);
    }
    if (::fchmod(fd.Get(), old.st_mode & 07777) != 0) return Failure(errno);
  } else if (::fchmod(fd.Get(), NewFileMode()) != 0) {
    return Failure(errno);
  }
  if (::fsync(fd.Get()) != 0) return Failure(errno);
  if (fd.Close() != 0) return Failure(errno);

  if (::rename(temp.c_str(), target->c_str()) != 0) return Failure(errno);
  guard.Release();

  // Makes the rename itself durable. Some file systems cannot sync a folder
  // (EINVAL); the new file is in place then and that is all they offer.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid()) return Failure(errno);
  if (::fsync(dir.Get()) != 0 && errno != EINVAL) return Failure(errno);
  return {true, {}};
}

}  // namespace vorbelle
