/*
 * Turns the outcomes of reading and saving files into the messages and results that a run ends
 * with. The functions keep no state, and the texts they build carry no program name, which
 * FailedTilesRun adds once at the end.
 */
#include "batch/tiles_run.h"

#include <filesystem>

#include "image/system_error.h"

namespace vorbelle {

TilesRun FailedTilesRun(const std::string& why) { return {1, {}, "vorbelle-tiles: " + why + "\n"}; }

// Errors give false instead of an exception, because the error_code overload is used.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

std::string ReadFailureText(std::string_view what, const std::string& path,
                            const ReadResult& read) {
  const std::string named = std::string(what) + " '" + path + "'";
  switch (read.status) {
    case ReadResult::Status::Ok:
      // A successful read has no failure to describe and ends in the empty text below.
      break;
    case ReadResult::Status::CannotOpen:
      return named + " δεν ανοίγει (" + read.error + ")";
    case ReadResult::Status::NoMemory:
      return "δεν υπάρχει αρκετή μνήμη για " + named;
    case ReadResult::Status::TooLarge:
      return named + " είναι μεγαλύτερο από " + std::to_string(MaxImageFileSize) + " bytes";
  }
  return {};
}

std::string OldBytesText(const SaveResult& saved) {
  return saved.OldBytesAt.empty()
             ? "το αρχείο στο δίσκο έμεινε όπως ήταν"
             : "τα προηγούμενα περιεχόμενά του φυλάχτηκαν στο αρχείο '" + saved.OldBytesAt + "'";
}

std::string NotSavedText(std::string_view notSaved, const std::string& path,
                         const SaveResult& saved) {
  // Without a backup nothing is said about old contents, since this text is for a new file.
  const std::string kept = saved.OldBytesAt.empty() ? "" : "· " + OldBytesText(saved);
  return std::string(notSaved) + " στο αρχείο '" + path + "'" + kept + " (" +
         SystemErrorText(saved.Error) + ")";
}

}  // namespace vorbelle
