#pragma once
// `vorbelle --recover`: the unsaved edits of files that no longer exist,
// listed on the terminal, and removed on request.
//
//   vorbelle --recover                    lists them: time of the last edit and path
//   vorbelle --recover --remove FILE...   removes those of each FILE
//   vorbelle --recover --all              removes all of them
//
// Edits of files that exist are offered back when the file is opened.

#include <string>
#include <vector>

namespace vorbelle {

class FileSystem;

struct TRecoverAnswer {
  int ExitCode = 0;  // 0 done, 1 something could not be removed or found, 2 bad arguments
  std::string Output;  // UTF-8, for standard output
  std::string Error;   // UTF-8, for standard error
};

// Runs the command for the arguments that follow --recover.
TRecoverAnswer RunRecoverCommand(const std::vector<std::string>& arguments, FileSystem* fs = nullptr);

}  // namespace vorbelle
