#include "image/read_whole_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "image/file_test_support.h"
#include "image/read_in_parts.h"
#include "image/save_file.h"
#include "image/system_error.h"
#include "image/unique_fd.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::MakeSparseFile;
using test::PermissionsBind;
using Status = ReadResult::Status;


TEST(ReadWholeFile, ReadsEveryByteOfRegularFiles) {
  test::TempDir dir;
  // Around a page, around a huge page (read into a block of its own), past a
  // few, and large enough to be read in two, three and four parts on threads.
  const size_t sizes[] = {0,          1,           4095,           4096,          4097,
                          size_t{1} << 20,         HugePageSize - 1, HugePageSize,
                          HugePageSize + 1,        3 * HugePageSize + 4097,
                          (size_t{16} << 20) + 1,  (size_t{24} << 20) + HugePageSize / 2,
                          (size_t{40} << 20) - 3};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    const Bytes bytes = test::RandomBytes(size, uint32_t(size));
    const ReadResult r = ReadWholeFile(dir.Write("image.bin", bytes));
    EXPECT_EQ(r.status, Status::Ok);
    ASSERT_EQ(r.bytes.size(), size);
    EXPECT_EQ(r.bytes, bytes);
    EXPECT_TRUE(r.error.empty());
  }
}

TEST(ReadWholeFile, BytesStayWhenTheFileShrinksOrChangesOnDisk) {
  test::TempDir dir;
  const Bytes bytes = test::RandomBytes(HugePageSize + 12345, 5);
  const std::string path = dir.Write("image.bin", bytes);
  const ReadResult r = ReadWholeFile(path);
  ASSERT_EQ(r.status, Status::Ok);
  // Another program truncates the file and writes something else into it:
  // every byte read stays readable and unchanged.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  dir.Write("image.bin", Bytes(100, 0xAB));
  EXPECT_EQ(r.bytes, bytes);
}

TEST(ReadWholeFile, FollowsASymlink) {
  test::TempDir dir;
  const Bytes bytes = test::RandomBytes(300, 1);
  dir.Write("real.gb", bytes);
  fs::create_symlink("real.gb", dir.Path() / "link.gb");
  const ReadResult r = ReadWholeFile((dir.Path() / "link.gb").string());
  EXPECT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.bytes, bytes);
}

TEST(ReadWholeFile, WhatCannotBeOpenedAsAFileIsCannotOpen) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "folder");
  fs::create_symlink("nowhere.gb", dir.Path() / "dangling.gb");
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.gb").c_str(), 0644), 0);  // must not wait for a writer
  fs::create_symlink("loop.gb", dir.Path() / "loop.gb");
  dir.Write("file.gb", Bytes(4, 1));
  // Each with the reason of the step that failed.
  const std::pair<const char*, int> cases[] = {
      {"missing.gb", ENOENT}, {"folder", EISDIR}, {"dangling.gb", ENOENT},
      {"missing/inner.gb", ENOENT}, {"pipe.gb", ErrNotRegularFile}, {"loop.gb", ELOOP},
      {"file.gb/inner.gb", ENOTDIR}, {"/dev/zero", ErrNotRegularFile}};
  for (const auto& [name, reason] : cases) {
    SCOPED_TRACE(name);
    const ReadResult r = ReadWholeFile(name[0] == '/' ? name : (dir.Path() / name).string());
    EXPECT_EQ(r.status, Status::CannotOpen);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.error, SystemErrorText(reason));
  }
  EXPECT_EQ(ReadWholeFile("").status, Status::CannotOpen);
}

TEST(ReadWholeFile, FileShorterThanItsSizeIsCannotOpen) {
  // sysfs files claim a whole page but hold a few bytes: a real short read.
  const std::string path = "/sys/devices/system/cpu/online";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      test::ReadFileBytes(path).size() >= size_t(st.st_size))
    GTEST_SKIP() << path << " is absent or not shorter than its size here";
  const ReadResult r = ReadWholeFile(path);
  EXPECT_EQ(r.status, Status::CannotOpen);
  EXPECT_TRUE(r.bytes.empty());
}

// What a file that shrinks between its size being taken and its bytes being
// read looks like to the reader: every part it reads in, small or large, must
// see the end come early and say so.
TEST(TPartsRead, AFileThatEndsEarlyIsAFailedRead) {
  test::TempDir dir;
  const std::pair<size_t, size_t> cases[] = {
      {100, 101},                                        // one part, one byte short
      {0, 4096},                                         // nothing at all
      {(size_t{20} << 20) + 7, size_t{32} << 20},        // parts past the end read nothing
      {(size_t{32} << 20) - 1, size_t{32} << 20},        // the last part one byte short
  };
  for (const auto& [onDisk, wanted] : cases) {
    SCOPED_TRACE(std::to_string(onDisk) + " of " + std::to_string(wanted));
    const std::string path = dir.Write("short.bin", test::RandomBytes(onDisk, 9));
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    Bytes buffer(wanted);
    EXPECT_EQ(TPartsRead(fd.Get(), buffer).Wait(), EIO);
  }
}

TEST(ReadWholeFile, UnreadableFileIsCannotOpen) {
  test::TempDir dir;
  const std::string path = dir.Write("locked.gb", Bytes(64, 1));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  if (!PermissionsBind(path, R_OK)) GTEST_SKIP() << "running as root: mode 000 does not stop reading";
  const ReadResult r = ReadWholeFile(path);
  EXPECT_EQ(r.status, Status::CannotOpen);
  EXPECT_EQ(r.error, SystemErrorText(EACCES));
}

TEST(ReadWholeFile, FileBeyondTheInt32SizeIsRefused) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "huge.bin").string();
  if (!MakeSparseFile(path, off_t{MaxImageFileSize} + 1))
    GTEST_SKIP() << "this file system cannot hold a 2 GiB sparse file";
  const ReadResult r = ReadWholeFile(path);
  EXPECT_EQ(r.status, Status::TooLarge);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(r.error, SystemErrorText(EFBIG));
}

// A reader with a smaller limit refuses a larger file before reading it,
// and one that needs only the start of a file reads no more than that.
TEST(ReadWholeFile, LimitsAreKeptBeforeAnythingIsRead) {
  test::TempDir dir;
  const Bytes bytes = test::RandomBytes(1000, 4);
  const std::string path = dir.Write("small.bin", bytes);
  const std::string sparse = (dir.Path() / "sparse.bin").string();
  ASSERT_TRUE(MakeSparseFile(sparse, off_t{2} << 30));
  struct Case {
    const char* what;
    std::string path;
    int64_t maxSize;
    Status status;
    size_t size;
  };
  const Case whole[] = {
      {"at the limit", path, 1000, Status::Ok, 1000},
      {"one byte over", path, 999, Status::TooLarge, 0},
      {"a 2 GiB sparse file under a 1 MiB limit", sparse, 1 << 20, Status::TooLarge, 0},
  };
  for (const Case& c : whole) {
    SCOPED_TRACE(c.what);
    const ReadResult r = ReadWholeFile(c.path, c.maxSize);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.bytes.size(), c.size);
    if (c.status == Status::TooLarge) {
      EXPECT_EQ(r.error, SystemErrorText(EFBIG));
    }
  }
  const std::pair<size_t, size_t> starts[] = {{0, 0}, {10, 10}, {1000, 1000}, {5000, 1000}};
  for (const auto& [count, size] : starts) {
    SCOPED_TRACE(count);
    const ReadResult r = ReadFileStart(path, count);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.bytes, std::span(bytes).first(size));
  }
  // 772 bytes of a 2 GiB file: no more is allocated or read.
  const ReadResult start = ReadFileStart(sparse, 772);
  ASSERT_EQ(start.status, Status::Ok);
  EXPECT_EQ(start.bytes, Bytes(772, 0));
  // What cannot be read whole cannot be read in part either.
  EXPECT_EQ(ReadFileStart((dir.Path() / "missing").string(), 4).status, Status::CannotOpen);
  EXPECT_EQ(ReadFileStart(dir.Path().string(), 4).error, SystemErrorText(EISDIR));
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in a child process: caps the address space well below what reading
// path needs, then exits 0 exactly when the read reported NoMemory.
[[noreturn]] void ReadUnderAddressSpaceCap(const std::string& path) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
  const rlimit limit{cap, cap};
  if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  const ReadResult r = ReadWholeFile(path);
  std::_Exit(r.status == Status::NoMemory && r.bytes.empty() ? 0 : 1);
}
#endif

TEST(ReadWholeFile, AllocationFailureIsNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own; an address-space limit "
                  "breaks it instead of failing the allocation";
#else
  test::TempDir dir;
  const std::string path = (dir.Path() / "big.bin").string();
  const off_t size = off_t{1} << 30;
  if (!MakeSparseFile(path, size)) GTEST_SKIP() << "this file system cannot hold a 1 GiB sparse file";
  EXPECT_EXIT(ReadUnderAddressSpaceCap(path), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace vorbelle
