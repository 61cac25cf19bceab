#pragma once
// A save killed in the middle, as a crash or `kill -9` would stop it: it runs
// in a child process that kills itself at a chosen step, below the save,
// through its file system.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/save_file.h"
#include "support/faulty_file_system.h"

namespace vorbelle::test {

// Saves bytes to path in a child process that kills itself at its nth write
// to the given kind of file; true when it died so. The child does nothing
// but the save, so it may be forked from a process that runs threads.
inline bool SaveKilledAt(const std::string& path, const std::vector<uint8_t>& bytes, On aim, int nthWrite,
                         const SaveOptions& base = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    FaultyFileSystem faulty;
    int writes = 0;
    faulty.Before = [&](FsCall call, const std::string& on) {
      if (call == FsCall::Write && FaultyFileSystem::Kind(on) == aim && ++writes == nthWrite) ::raise(SIGKILL);
    };
    SaveOptions options = base;
    options.Fs = &faulty;
    SaveFile(path, bytes, options);
    std::_Exit(0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace vorbelle::test
