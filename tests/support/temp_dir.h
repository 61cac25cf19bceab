#pragma once
// A folder of its own for each test, and the path of the shared real images.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorbelle::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes bytes to name inside the folder and returns its full path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A real cartridge image beside the project; "" when the folder is absent.
std::filesystem::path FixturePath(const std::string& relative);

// Reads a whole file (empty when it cannot be read).
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Every file and folder under a folder, with the files' bytes (a folder's are
// empty): two snapshots differ when anything was written there.
std::map<std::string, std::vector<uint8_t>> FolderSnapshot(const std::filesystem::path& folder);

// Deterministic pseudo-random bytes.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);

}  // namespace vorbelle::test
