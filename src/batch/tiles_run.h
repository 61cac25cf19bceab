#pragma once
// What a run of vorbelle-tiles ends with, and the words its commands share
// for files that cannot be read or written.

#include <string>
#include <string_view>

#include "image/read_whole_file.h"
#include "image/save_file.h"

namespace vorbelle {

struct TilesRun {
  int ExitCode = 0;    // 0 done, 1 a file or block refused or failed, 2 refused arguments
  std::string Output;  // for standard output (UTF-8)
  std::string Error;   // for standard error (UTF-8): the reason, or a note on success
};

// A run that failed for this reason: exit code 1, the reason after the program's name.
TilesRun FailedTilesRun(const std::string& why);

// Whether two names lead to one file; false when either is missing.
bool SameFile(const std::string& a, const std::string& b);

// Why the file at path could not be read whole; `what` names it with its
// neuter article ("το ROM").
std::string ReadFailureText(std::string_view what, const std::string& path, const ReadResult& read);

// Where the old bytes of a failed save are, as the editor says it.
std::string OldBytesText(const SaveResult& saved);

// Why a new file was not saved at path, after the words that say what it
// was ("τα γραφικά δεν αποθηκεύτηκαν"): the backup, if one stayed, and the reason.
std::string NotSavedText(std::string_view notSaved, const std::string& path,
                         const SaveResult& saved);

}  // namespace vorbelle
