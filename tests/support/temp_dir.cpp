/*
 * Gives each test a scratch folder that lasts as long as its TempDir object, and reads files back
 * as byte vectors. TempDir::Read and FolderSnapshot both go through ReadFileBytes, so a file that
 * cannot be opened comes back empty instead of throwing.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>

namespace vorbelle::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("vorbelle-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing. Each entry gets its owner
  // permissions before increment descends into it, so a locked subfolder is open by the time it is
  // listed.
  std::error_code ec;
  // A test may have taken write permission away from a subfolder.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return file.string();
}

std::vector<uint8_t> TempDir::Read(const std::string& name) const {
  return ReadFileBytes(path_ / name);
}

std::filesystem::path FixturePath(const std::string& relative) {
  const std::filesystem::path root(VORBELLE_FIXTURES);
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return {};
  return root / relative;
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  // One read of the whole file: the soak reads its folder after every step.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // Opening with ate puts the position at the end, so tellg is the size; its -1 on failure becomes
  // 0.
  std::vector<uint8_t> bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  // Drops the zeroed tail if fewer bytes arrived than tellg promised.
  bytes.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

std::map<std::string, std::vector<uint8_t>> FolderSnapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<uint8_t>> all;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    all[e.path().string()] = e.is_regular_file() ? ReadFileBytes(e.path()) : std::vector<uint8_t>{};
  return all;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  // Keeps the low 8 bits of each draw; the standard fixes mt19937's sequence, so a seed gives the
  // same bytes everywhere.
  for (auto& b : bytes) b = uint8_t(rng());
  return bytes;
}

}  // namespace vorbelle::test
