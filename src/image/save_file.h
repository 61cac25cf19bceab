#pragma once
// Saving a file without losing anything of it: the old bytes survive every
// failure, and the file keeps its owner, group, mode, ACL, attributes and
// hard links. Images, palettes and exported bitmaps all go through SaveFile.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorbelle {

class FileSystem;

// The error of a target that is a device, a pipe or a socket: it is never replaced.
inline constexpr int ErrNotRegularFile = -1;
// The error of a target that is one of the files the program holds open.
inline constexpr int ErrHeldOpen = -2;

enum class SaveStrategy {
  None,     // nothing was written
  Rename,   // a temporary file beside the target took the bytes and was renamed over it
  InPlace,  // the target itself was rewritten, after a backup copy of its old bytes
};

struct SaveOptions {
  // The permission bits for a target that is missing because it was deleted
  // while it was open; without them a new file gets what any new file gets
  // (0666 less the umask, or the folder's default ACL).
  std::optional<mode_t> ModeIfMissing;
  // Told the bytes written so far and the bytes to write in all, after each
  // chunk of a megabyte or less.
  std::function<void(uint64_t done, uint64_t total)> Progress;
  // Where a backup goes when the target's own folder cannot take it; empty for
  // the user's cache folder ($XDG_CACHE_HOME/vorbelle or ~/.cache/vorbelle).
  std::string CacheFolder;
  // The file system to work on; nullptr for the installed one.
  FileSystem* Fs = nullptr;
  // The files the program holds open (the images of its views, the inputs of
  // a batch run): a target that is one of them, by any name, is refused with
  // ErrHeldOpen before anything is written.
  std::vector<std::string> HeldFiles;
  // The one file of HeldFiles this save may write all the same: the own file
  // of the image being saved.
  std::string OwnFile;
};

struct SaveResult {
  bool Saved = false;  // the new bytes are in the file
  // Why not: an errno value, or ErrNotRegularFile; 0 when saved.
  int Error = 0;
  // A failed save that could not put the old bytes back into the file leaves
  // them in this backup copy; empty when the file holds its old bytes (or
  // there was none).
  std::string OldBytesAt;
  // Saved, but the folder could not be flushed: the file's new entry may not
  // survive a crash yet. An errno value; 0 when flushed.
  int FolderSyncError = 0;
  SaveStrategy Strategy = SaveStrategy::None;
  mode_t Mode = 0;  // the saved file's permission bits
  // The file of SaveOptions::HeldFiles that a target refused with ErrHeldOpen is.
  std::string HeldFile;
};

// Writes bytes as the whole content of the file at path. A symlink is followed
// to its final file, which gets the bytes; the link stays. Directories and
// other non-regular targets are refused, as is an existing file the user may
// not write, and one of the held files. Temporary files that a killed save of
// the same file left behind are removed; a backup of old bytes that a save did
// not finish with is never removed by another save (UnfinishedSaveBackups).
SaveResult SaveFile(const std::string& path, std::span<const uint8_t> bytes,
                    const SaveOptions& options = {});

// The backups that in-place saves of the file at path left without finishing
// (killed while the file was rewritten, or unable to put the old bytes back):
// each holds the file's whole old bytes, and the file may be torn. The newest
// first; a backup that a running save holds is not listed. Options give the
// cache folder and the file system.
std::vector<std::string> UnfinishedSaveBackups(const std::string& path, const SaveOptions& options = {});

// Removes such a backup once its bytes are back in the file; 0 or an errno value.
int RemoveUnfinishedSaveBackup(const std::string& backup, const SaveOptions& options = {});

// The permission bits of the file at path (links followed), or nothing.
std::optional<mode_t> PermissionBitsOf(const std::string& path);

}  // namespace vorbelle
