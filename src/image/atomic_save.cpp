#include "image/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "image/unique_fd.h"

namespace vorbelle {
namespace {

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
