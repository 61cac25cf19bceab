#pragma once
// Whether two names lead to one file, so that nothing the program writes can
// land on a file it holds open under another name.

#include <optional>
#include <span>
#include <string>

namespace vorbelle {

class FileSystem;

// Whether a and b are one file: the same device and inode once symlinks are
// followed, so hard links and every spelling of a path count as one. Names of
// files that do not exist (yet) are one when their absolute paths are, with
// the links of their folders followed. An empty name is no file.
bool SameFile(const std::string& a, const std::string& b, FileSystem* fs = nullptr);

// The first of held that target is (SameFile), leaving out those that are
// the same file as own; nothing when target is none of them.
std::optional<std::string> HeldFileAt(const std::string& target, std::span<const std::string> held,
                                      const std::string& own = {}, FileSystem* fs = nullptr);

}  // namespace vorbelle
