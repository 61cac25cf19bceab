#pragma once
// The file-system calls that saving makes, behind one interface, so tests can
// make any one of them fail.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorbelle {

// Every call returns 0 or the errno value of its failure; a result comes back
// through a reference. Paths are passed as they are, links followed unless the
// name says otherwise.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Stat(const std::string& path, struct stat& st) = 0;
  virtual int Lstat(const std::string& path, struct stat& st) = 0;
  virtual int ReadLink(const std::string& path, std::string& target) = 0;
  // Whether the effective user may access path the way `how` (R_OK, W_OK, X_OK) says.
  virtual int Access(const std::string& path, int how) = 0;
  // The longest name a file in the folder may have, in bytes.
  virtual long NameMax(const std::string& folder) = 0;
  virtual int ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  virtual int MakeFolder(const std::string& path, mode_t mode) = 0;

  virtual int Open(const std::string& path, int flags, mode_t mode, int& fd) = 0;
  virtual int Close(int fd) = 0;
  // One read or write at the current position; fewer bytes than asked is no error.
  virtual int Read(int fd, std::span<uint8_t> into, size_t& got) = 0;
  virtual int Write(int fd, std::span<const uint8_t> bytes, size_t& written) = 0;
  virtual int Seek(int fd, off_t offset) = 0;  // from the start
  virtual int Truncate(int fd, off_t size) = 0;
  // Frees the blocks of a range, which then reads as zeros; the size stays.
  virtual int PunchHole(int fd, off_t offset, off_t length) = 0;
  virtual int Sync(int fd) = 0;
  // Makes the file's bytes and size durable, not its times.
  virtual int DataSync(int fd) = 0;
  virtual int Fstat(int fd, struct stat& st) = 0;
  virtual int Chmod(int fd, mode_t mode) = 0;
  virtual int Chown(int fd, uid_t uid, gid_t gid) = 0;
  // Gives the open file the access ACL of the file at from (or none when from has none).
  virtual int CopyAcl(const std::string& from, int to) = 0;
  // Gives the open file every extended attribute of the file at from that the
  // user can read; ACLs are CopyAcl's.
  virtual int CopyAttributes(const std::string& from, int to) = 0;
  // An exclusive lock that lives as long as the descriptor (and its process); EWOULDBLOCK when held.
  virtual int TryLock(int fd) = 0;

  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // Makes the folder's entries durable. A folder that cannot be synced by its
  // file system (EINVAL) counts as synced.
  virtual int SyncFolder(const std::string& folder) = 0;
};

// The operating system's own.
FileSystem& RealFileSystem();

// The file system saving uses: the real one unless a test installed another.
FileSystem& CurrentFileSystem();
// Installs fs (not owned) for every later save and returns the previous one;
// nullptr puts the real one back.
FileSystem* InstallFileSystem(FileSystem* fs);

}  // namespace vorbelle
