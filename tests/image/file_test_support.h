#pragma once
// Helpers of the file tests: folder listings, modes, sparse files, and
// whether a permission binds the user who runs the tests.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vorbelle::test {

inline std::set<std::string> Entries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Makes a file of the given size without writing its bytes (a hole).
inline bool MakeSparseFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

// Root passes permission checks; some assertions only hold for other users.
inline bool PermissionsBind(const std::string& path, int how) { return ::access(path.c_str(), how) != 0; }

}  // namespace vorbelle::test
