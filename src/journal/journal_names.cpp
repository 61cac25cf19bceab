/*
 * Derives a journal's file name from its image's path. Both names carry the same hash and differ
 * only in the suffix. The naming functions hash the path as given, so callers make it absolute
 * first.
 */
#include "journal/journal_names.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

#include "journal/byte_hash.h"

namespace vorbelle {
namespace {

std::string HashName(const std::string& path) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(path.data());
  // 16 digits and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashBytes({bytes, path.size()})));
  return hex;
}

}  // namespace

std::string AbsoluteImagePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string folder(4096, '\0');
  while (!::getcwd(folder.data(), folder.size())) {
    // ERANGE means the buffer is too small, so it doubles; after any other error the path stays
    // relative.
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  std::string_view rest = path;
  // "./x", ".//x" and "x" must give one path, or the same image would get several journal names.
  while (rest.starts_with("./")) {
    rest.remove_prefix(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  return (folder == "/" ? "" : folder) + "/" + std::string(rest);
}

std::string JournalNameFor(const std::string& absoluteImagePath) {
  return HashName(absoluteImagePath) + std::string(kJournalSuffix);
}

std::string AsideNameFor(const std::string& absoluteImagePath) {
  return HashName(absoluteImagePath) + std::string(kAsideSuffix);
}

}  // namespace vorbelle
