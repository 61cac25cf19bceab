#pragma once
// The journal tests' state folder: XDG_STATE_HOME points into a temporary
// folder for one test and back afterwards.

#include <cstdlib>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace vorbelle::test {

class StateHomeScope {
 public:
  explicit StateHomeScope(const std::string& path) {
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old;
    ::setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  ~StateHomeScope() {
    if (old_)
      ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
  }
  StateHomeScope(const StateHomeScope&) = delete;
  StateHomeScope& operator=(const StateHomeScope&) = delete;

 private:
  std::optional<std::string> old_;
};

// A temporary folder that is also the state home; journals go to Journals().
class JournalHome {
 public:
  JournalHome() : scope_((dir_.Path() / "state").string()) {}
  const TempDir& Dir() const { return dir_; }
  std::string Journals() const { return (dir_.Path() / "state" / "vorbelle").string(); }

 private:
  TempDir dir_;
  StateHomeScope scope_;
};

}  // namespace vorbelle::test
