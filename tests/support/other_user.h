#pragma once
// Saving as another user: root passes every permission check, so the cases
// where permissions decide run the save in a child process that has become
// that user.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image/save_file.h"

namespace vorbelle::test {

struct User {
  uid_t Uid;
  gid_t Gid;
  std::vector<gid_t> Groups;  // supplementary groups
};

inline bool CanBecomeAnotherUser() { return ::geteuid() == 0; }

// Runs work in a child process as the user and returns the child's wait
// status. The child exits with work's result, or 120 when it could not become
// the user.
inline int RunAs(const User& user, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(user.Groups.size(), user.Groups.data()) != 0 || ::setgid(user.Gid) != 0 ||
        ::setuid(user.Uid) != 0)
      std::_Exit(120);
    std::_Exit(work());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// SaveFile in a child process as the user; a result with Error 1000 + the
// wait status when the child did not report.
inline SaveResult Unreported(int status) {
  SaveResult r;
  r.Error = 1000 + status;
  return r;
}

inline SaveResult SaveAs(const User& user, const std::string& path, const std::vector<uint8_t>& bytes,
                         const SaveOptions& options = {}) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return Unreported(0);
  const int status = RunAs(user, [&] {
    ::close(pipeFds[0]);
    const SaveResult r = SaveFile(path, bytes, options);
    const int64_t fields[] = {r.Saved, r.Error, r.FolderSyncError, int64_t(r.Strategy), int64_t(r.Mode),
                              int64_t(r.OldBytesAt.size())};
    std::string message(reinterpret_cast<const char*>(fields), sizeof fields);
    message += r.OldBytesAt;
    const bool sent = ::write(pipeFds[1], message.data(), message.size()) == ssize_t(message.size());
    return sent ? 0 : 1;
  });
  ::close(pipeFds[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, size_t(n));
  ::close(pipeFds[0]);
  int64_t fields[6];
  if (status != 0 || message.size() < sizeof fields) return Unreported(status);
  std::memcpy(fields, message.data(), sizeof fields);
  SaveResult r;
  r.Saved = fields[0] != 0;
  r.Error = int(fields[1]);
  r.FolderSyncError = int(fields[2]);
  r.Strategy = SaveStrategy(fields[3]);
  r.Mode = mode_t(fields[4]);
  r.OldBytesAt = message.substr(sizeof fields, size_t(fields[5]));
  return r;
}

}  // namespace vorbelle::test
