#pragma once
// The folder that holds the journals of unsaved edits:
// $XDG_STATE_HOME/vorbelle, else ~/.local/state/vorbelle.

#include <string>

namespace vorbelle {

class FileSystem;

enum class TFolderProblem {
  None,
  NoHome,        // neither XDG_STATE_HOME (absolute) nor HOME names a folder
  CannotMake,    // it, or a folder above it, could not be made (Error says why)
  CannotLook,    // it could not be looked at (Error says why)
  NotAFolder,    // the name is taken by something else
  NotOurs,       // it belongs to another user
  OpenToOthers,  // its group or other users have some access to it
};

struct TStateFolder {
  std::string Path;  // also when there is a problem, for the message; empty for NoHome
  TFolderProblem Problem = TFolderProblem::None;
  int Error = 0;        // errno of CannotMake and CannotLook
  unsigned Mode = 0;    // permission bits of OpenToOthers
  bool Exists = false;  // for a folder looked up without making it
  bool Usable() const { return Problem == TFolderProblem::None && Exists; }
};

// Where the journals live, by the environment. With make, the folder (and any
// missing folder above it) is made with mode 0700. Either way it is used only
// when it is a folder of the effective user that nobody else may enter, read
// or write: others could read the edits, remove journals, or put their own in.
// An existing folder is never changed.
TStateFolder JournalFolder(bool make, FileSystem* fs = nullptr);

// Why the folder cannot be used, in the program's words (UTF-8, Greek); empty when it can.
std::string StateFolderProblemText(const TStateFolder& folder);

}  // namespace vorbelle
