/*
 * Turns FileSystem calls into Linux system calls and decides which FileSystem the callers get. The
 * POSIX class holds no state: paths and descriptors come from the caller, and a failure comes back
 * as the errno value, taken before a later call can overwrite it. Copying metadata is split in
 * two: CopyAcl goes through libacl, and CopyAttributes skips the names that ACLs live under. One
 * process-wide pointer selects the installed file system, and the built-in one serves while that
 * pointer is null.
 */
#include "image/file_system.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace vorbelle {
namespace {

// Fits only calls that return 0 on success; open, read and lseek succeed with other values, so
// their wrappers test for a negative result themselves.
int Result(int rc) { return rc == 0 ? 0 : errno; }

// The names ACLs live under; CopyAcl handles them through libacl.
bool IsAclAttribute(std::string_view name) {
  return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

// Attribute calls fail so when the file system has none at all.
bool NoAttributesHere(int err) { return err == ENOTSUP || err == ENOSYS; }

// Memory from libacl must go back through acl_free, not delete; unique_ptr skips the call for a
// null pointer.
struct AclFree {
  void operator()(void* acl) const { acl_free(acl); }
};
using AclPtr = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

class PosixFileSystem final : public FileSystem {
 public:
  int Stat(const std::string& path, struct stat& st) override { return Result(::stat(path.c_str(), &st)); }
  int Lstat(const std::string& path, struct stat& st) override { return Result(::lstat(path.c_str(), &st)); }

  int ReadLink(const std::string& path, std::string& target) override {
    std::string link(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
      if (n < 0) return errno;
      // readlink adds no terminator and cuts silently, so a full buffer is ambiguous: a 256-byte
      // target fills the first buffer, and only the second try with 512 proves it complete.
      if (size_t(n) < link.size()) {
        link.resize(size_t(n));
        target = std::move(link);
        return 0;
      }
      link.resize(link.size() * 2);  // it may have been cut: read it again with more room
    }
  }

  int Access(const std::string& path, int how) override {
    // AT_EACCESS checks the effective user and group; plain access() would check the real ones.
    return Result(::faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS));
  }

  long NameMax(const std::string& folder) override {
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 both for an error and for no limit; either way 255 is the answer.
    return max > 0 ? max : 255;
  }

  int ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return errno;
    names.clear();
    // readdir returns null at the end and on failure alike. Only errno tells them apart, so it
    // must be 0 before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    // Taken before closedir, which may change errno. After a failure names holds the entries read
    // so far.
    const int err = errno;
    ::closedir(dir);
    return err;
  }

  int MakeFolder(const std::string& path, mode_t mode) override { return Result(::mkdir(path.c_str(), mode)); }

  int Open(const std::string& path, int flags, mode_t mode, int& fd) override {
    do fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd >= 0 ? 0 : errno;
  }

  // On Linux the descriptor is gone whatever close() answers, so it is never retried.
  int Close(int fd) override { return Result(::close(fd)); }

  int Read(int fd, std::span<uint8_t> into, size_t& got) override {
    ssize_t n;
    do n = ::read(fd, into.data(), into.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    // 0 bytes for a non-empty buffer means the end of the file, not a failure.
    got = size_t(n);
    return 0;
  }

  int Write(int fd, std::span<const uint8_t> bytes, size_t& written) override {
    ssize_t n;
    do n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    written = size_t(n);
    return 0;
  }

  int Seek(int fd, off_t offset) override { return ::lseek(fd, offset, SEEK_SET) < 0 ? errno : 0; }
  int Truncate(int fd, off_t size) override { return Result(::ftruncate(fd, size)); }

  int PunchHole(int fd, off_t offset, off_t length) override {
    return Result(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset, length));
  }

  int Sync(int fd) override { return Result(::fsync(fd)); }
  int DataSync(int fd) override { return Result(::fdatasync(fd)); }
  int Fstat(int fd, struct stat& st) override { return Result(::fstat(fd, &st)); }
  int Chmod(int fd, mode_t mode) override { return Result(::fchmod(fd, mode)); }
  int Chown(int fd, uid_t uid, gid_t gid) override { return Result(::fchown(fd, uid, gid)); }

  int CopyAcl(const std::string& from, int to) override {
    const AclPtr acl(acl_get_file(from.c_str(), ACL_TYPE_ACCESS));
    if (!acl) return NoAttributesHere(errno) ? 0 : errno;
    // A minimal ACL is the permission bits and nothing more; the new file
    // needs it set only when it inherited extended entries of its own from
    // the folder's default ACL.
    if (acl_equiv_mode(acl.get(), nullptr) == 0 && acl_extended_fd(to) != 1) return 0;
    return Result(acl_set_fd(to, acl.get()));
  }

  int CopyAttributes(const std::string& from, int to) override {
    std::string names;
    for (;;) {
      // The first call only asks for the size. The list can change before the second: if it grew,
      // the loop asks again; if it shrank, names is cut to what came.
      const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
      if (size < 0) return NoAttributesHere(errno) ? 0 : errno;
      if (size == 0) return 0;
      names.resize(size_t(size));
      const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
      if (got >= 0) {
        names.resize(size_t(got));
        break;
      }
      if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
    }
    std::string value;
    for (size_t at = 0; at < names.size();) {
      // The list is names each ended by a NUL: with "user.a" first, its 6 characters plus the NUL
      // put the next name at 7.
      const std::string name(names.c_str() + at);
      at += name.size() + 1;
      if (IsAclAttribute(name)) continue;
      for (;;) {
        const ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return errno;
        value.resize(size_t(size));
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got >= 0) {
          value.resize(size_t(got));
          break;
        }
        if (errno != ERANGE) return errno;
      }
      // Flags 0 creates the attribute or replaces it. A failure ends the copy, and attributes
      // already set stay on the file.
      if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    return 0;
  }

  int TryLock(int fd) override { return Result(::flock(fd, LOCK_EX | LOCK_NB)); }

  int Rename(const std::string& from, const std::string& to) override {
    return Result(::rename(from.c_str(), to.c_str()));
  }
  int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }

  int SyncFolder(const std::string& folder) override {
    int fd = -1;
    if (const int err = Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, fd)) return err;
    // The error is kept before close can change errno.
    const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
  }
};

FileSystem* installed = nullptr;

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem real;
  return real;
}

FileSystem& CurrentFileSystem() { return installed ? *installed : RealFileSystem(); }

// Handing the returned pointer back later restores the earlier state, also when it is nullptr.
FileSystem* InstallFileSystem(FileSystem* fs) { return std::exchange(installed, fs); }

}  // namespace vorbelle
