#pragma once
// The names of the files a save makes beside its target: the temporary file
// and the backup copy. They fit any name the target may have, and a save can
// tell its own leftovers from everything else in the folder.

#include <string>
#include <string_view>

namespace vorbelle {

enum class ScratchKind {
  Temporary,  // the new bytes on their way to a rename
  Backup,     // the old bytes while the file is rewritten in place
};

// Where a scratch file lives, which decides its form:
//   beside the target: ".<name>.<hash><random>.vorbelle-tmp" (or -bak), hidden,
//   in the cache folder: "<name>.<hash><random>.vorbelle-bak", the hash then
//   taken of the target's whole path, as the folder serves every folder.
// <name> is the target's name, shortened at a character boundary when the
// whole would not fit in nameMax bytes; the hash tells shortened names apart.
struct ScratchNaming {
  std::string_view Key;     // the target's name, or its absolute path for the cache
  std::string_view Name;    // the target's name
  bool Hidden;              // beside the target
  long NameMax;             // the folder's longest name, in bytes
};

// Number of random characters in a scratch name.
inline constexpr size_t ScratchRandomLength = 6;

// A scratch name for the target with the given random characters
// (ScratchRandomLength of them, from [0-9A-Za-z]).
std::string ScratchName(const ScratchNaming& naming, ScratchKind kind, std::string_view random);

// Whether a folder entry is a scratch file of that kind for that target.
bool IsScratchName(const ScratchNaming& naming, ScratchKind kind, std::string_view entry);

}  // namespace vorbelle
