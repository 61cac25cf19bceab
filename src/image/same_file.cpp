#include "image/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "image/file_system.h"

namespace vorbelle {

namespace {

// The name a file that does not exist would be made under: absolute, with the
// links of the folders that do exist followed.
std::string WouldBeMadeAt(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path made = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? std::string() : made.string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b, FileSystem* fs) {
  if (a.empty() || b.empty()) return false;
  FileSystem& files = fs ? *fs : CurrentFileSystem();
  struct stat sa {}, sb {};
  const int ea = files.Stat(a, sa);
  const int eb = files.Stat(b, sb);
  if (ea == 0 && eb == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // One exists and the other does not (or cannot be looked at): two names.
  if (ea != eb) return false;
  const std::string madeA = WouldBeMadeAt(a);
  return !madeA.empty() && madeA == WouldBeMadeAt(b);
}

std::optional<std::string> HeldFileAt(const std::string& target, std::span<const std::string> held,
                                      const std::string& own, FileSystem* fs) {
  for (const std::string& file : held)
    if (SameFile(target, file, fs) && !SameFile(file, own, fs)) return file;
  return std::nullopt;
}

}  // namespace vorbelle
