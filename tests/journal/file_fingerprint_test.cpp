// Whether the file on disk is still the one a view read: another program's
// writes, renames and touches are seen, a file that is gone is not "changed",
// and the check costs one stat unless only the bytes can tell.

#include "journal/file_fingerprint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "image/read_whole_file.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::FsCall;

// Gives the file at path the modification time it had.
void SetModifiedAt(const std::string& path, const timespec& at) {
  const timespec times[2] = {{0, UTIME_OMIT}, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedAt(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mtim;
}

// Writes a new file beside path and renames it over path, as editors and build tools do.
void ReplaceByRename(const test::TempDir& dir, const std::string& path, const Bytes& bytes) {
  const std::string fresh = dir.Write("fresh.tmp", bytes);
  fs::rename(fresh, path);
}

// The bytes with one byte changed.
Bytes Flipped(const Bytes& bytes, size_t at, uint8_t bits) {
  Bytes b = bytes;
  b[at] ^= bits;
  return b;
}

// Past the file system's clock tick: a change after this gets new times.
void LetTheClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// The fingerprint a view takes when it opens the file.
TFileFingerprint Opened(const std::string& path) {
  const ReadResult read = ReadWholeFile(path);
  EXPECT_EQ(read.status, ReadResult::Status::Ok);
  return FingerprintOf(read.stat, read.statTakenAt, {read.bytes.data(), read.bytes.size()});
}

// A file written a clock tick before a view read it, and what the view took.
struct ReadFile {
  ReadFile(const std::string& name, uint32_t seed, size_t size = 4096)
      : old(test::RandomBytes(size, seed)), path(dir.Write(name, old)) {
    LetTheClockTick();
    known = Opened(path);
  }
  test::TempDir dir;
  const Bytes old;
  const std::string path;
  TFileFingerprint known;
};

struct Case {
  const char* name;
  std::function<void(const test::TempDir&, const std::string& path, const Bytes& old)> change;
  TDiskState expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Untouched", [](auto&, auto&, auto&) {}, TDiskState::Unchanged},
    {"SameSizeOtherBytes", [](auto& dir, auto&, auto& old) { dir.Write("image.gb", Flipped(old, 100, 1)); },
     TDiskState::Changed},
    {"OtherSize",
     [](auto& dir, auto&, auto& old) {
       Bytes b = old;
       b.push_back(0);
       dir.Write("image.gb", b);
     },
     TDiskState::Changed},
    {"Truncated", [](auto& dir, auto&, auto&) { dir.Write("image.gb", {}); }, TDiskState::Changed},
    {"ReplacedByRenameWithOtherBytes",
     [](auto& dir, auto& path, auto& old) { ReplaceByRename(dir, path, Flipped(old, 0, 0x40)); },
     TDiskState::Changed},
    {"ReplacedByRenameWithOtherBytesAndTheOldTime",
     [](auto& dir, auto& path, auto& old) {
       const timespec was = ModifiedAt(path);
       ReplaceByRename(dir, path, Flipped(old, old.size() - 1, 0x40));
       SetModifiedAt(path, was);
     },
     TDiskState::Changed},
    {"ReplacedByRenameWithTheSameBytesAndTime",
     [](auto& dir, auto& path, auto& old) {
       const timespec was = ModifiedAt(path);
       ReplaceByRename(dir, path, old);
       SetModifiedAt(path, was);
     },
     TDiskState::Unchanged},
    {"TouchedWithTheOldTimeButOtherBytes",
     [](auto& dir, auto& path, auto& old) {
       const timespec was = ModifiedAt(path);
       dir.Write("image.gb", Flipped(old, 5000, 0x08));
       SetModifiedAt(path, was);
     },
     TDiskState::Changed},
    // One stat cannot see that the bytes stayed when the time moved; a save then asks.
    {"TouchedWithANewTime",
     [](auto&, auto& path, auto&) {
       timespec later = ModifiedAt(path);
       later.tv_sec += 5;
       SetModifiedAt(path, later);
     },
     TDiskState::Changed},
    {"ModeChangedOnly", [](auto&, auto& path, auto&) { fs::permissions(path, fs::perms::owner_read, fs::perm_options::remove); },
     TDiskState::Unchanged},
    {"Removed", [](auto&, auto& path, auto&) { fs::remove(path); }, TDiskState::Vanished},
    {"FolderRemoved", [](auto& dir, auto&, auto&) { fs::remove_all(dir.Path()); }, TDiskState::Vanished},
    {"ReplacedByAFolder",
     [](auto&, auto& path, auto&) {
       fs::remove(path);
       fs::create_directory(path);
     },
     TDiskState::Changed},
};

class CheckOnDiskTable : public ::testing::TestWithParam<Case> {};

TEST_P(CheckOnDiskTable, SeesWhatAnotherProgramDid) {
  const Case& c = GetParam();
  const ReadFile file("image.gb", 21, 0x8000);
  const auto& [dir, old, path, known] = file;
  ASSERT_FALSE(known.Racy);
  c.change(dir, path, old);
  const TDiskCheck check = CheckOnDisk(path, known);
  EXPECT_EQ(check.State, c.expected);
  EXPECT_EQ(check.Error, 0);
  if (check.State == TDiskState::Unchanged) {
    // What is kept from now on describes the file as it is.
    const TDiskCheck again = CheckOnDisk(path, check.Now);
    EXPECT_EQ(again.State, TDiskState::Unchanged);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(check.Now.Inode, uint64_t(st.st_ino));
    EXPECT_EQ(check.Now.ChangedAt.tv_nsec, st.st_ctim.tv_nsec);
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, CheckOnDiskTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckOnDisk, CostsOneStatUnlessOnlyTheBytesCanTell) {
  const ReadFile file("a.nes", 2);
  const auto& [dir, old, path, known] = file;
  test::FaultyFileSystem files;
  EXPECT_EQ(CheckOnDisk(path, known, &files).State, TDiskState::Unchanged);
  EXPECT_EQ(files.Calls.size(), 1u);
  EXPECT_EQ(files.Count(FsCall::Stat), 1);

  // Same size and time in a new inode: the bytes are read once.
  const timespec was = ModifiedAt(path);
  ReplaceByRename(dir, path, old);
  SetModifiedAt(path, was);
  files.Calls.clear();
  const TDiskCheck check = CheckOnDisk(path, known, &files);
  EXPECT_EQ(check.State, TDiskState::Unchanged);
  EXPECT_EQ(files.Count(FsCall::Open), 1);
  LetTheClockTick();
  // And the refreshed fingerprint needs one stat again.
  files.Calls.clear();
  TFileFingerprint now = check.Now;
  now.Racy = false;
  EXPECT_EQ(CheckOnDisk(path, now, &files).State, TDiskState::Unchanged);
  EXPECT_EQ(files.Calls.size(), 1u);
}

TEST(CheckOnDisk, AWriteInTheSameClockTickIsSeen) {
  // Taken at once after the file was written, the times cannot tell a later
  // write of the same size: the fingerprint knows, and the check compares bytes.
  test::TempDir dir;
  const Bytes old = test::RandomBytes(4096, 8);
  const std::string path = dir.Write("a.sms", old);
  const TFileFingerprint known = Opened(path);
  ASSERT_TRUE(known.Racy);
  const timespec was = ModifiedAt(path);
  dir.Write("a.sms", Flipped(old, 9, 1));
  SetModifiedAt(path, was);  // as when the second write fell in the same tick
  EXPECT_EQ(CheckOnDisk(path, known).State, TDiskState::Changed);
  dir.Write("a.sms", old);
  SetModifiedAt(path, was);
  EXPECT_EQ(CheckOnDisk(path, known).State, TDiskState::Unchanged);
}

TEST(CheckOnDisk, WhatCannotBeLookedAtOrReadIsNotCalledUnchanged) {
  const ReadFile file("a.gba", 4);
  const auto& [dir, old, path, known] = file;
  test::FaultyFileSystem files;
  files.Faults = {{FsCall::Stat, test::On::Any, 1, EACCES}};
  const TDiskCheck unknown = CheckOnDisk(path, known, &files);
  EXPECT_EQ(unknown.State, TDiskState::Unknown);
  EXPECT_EQ(unknown.Error, EACCES);

  // Same size and time in a new inode that cannot be read: the bytes may differ.
  const timespec was = ModifiedAt(path);
  ReplaceByRename(dir, path, old);
  SetModifiedAt(path, was);
  for (const FsCall call : {FsCall::Open, FsCall::Read}) {
    test::FaultyFileSystem failing;
    failing.Faults = {{call, test::On::Any, 1, EIO}};
    EXPECT_EQ(CheckOnDisk(path, known, &failing).State, TDiskState::Changed);
  }
}

// Opened, a file's bytes are not hashed: the check asks for the hash only
// when the times cannot tell, and without a way to get it cannot call the
// file the same.
TEST(CheckOnDisk, AsksForAnUnknownHashOnlyWhenTheBytesMustBeCompared) {
  const ReadFile file("a.gb", 5);
  const auto& [dir, old, path, known] = file;
  TFileFingerprint unhashed = known;
  unhashed.Hash = 0;
  unhashed.HashKnown = false;
  int asked = 0;
  const auto hashOfOld = [&] {
    ++asked;
    return known.Hash;
  };
  ASSERT_FALSE(known.Racy);
  EXPECT_EQ(CheckOnDisk(path, unhashed, nullptr, hashOfOld).State, TDiskState::Unchanged);
  EXPECT_EQ(asked, 0);  // one stat told
  // Same size and time in a new inode: only the bytes can say.
  const timespec was = ModifiedAt(path);
  ReplaceByRename(dir, path, old);
  SetModifiedAt(path, was);
  const TDiskCheck same = CheckOnDisk(path, unhashed, nullptr, hashOfOld);
  EXPECT_EQ(same.State, TDiskState::Unchanged);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(same.Now.HashKnown);
  EXPECT_EQ(same.Now.Hash, known.Hash);
  EXPECT_EQ(CheckOnDisk(path, unhashed).State, TDiskState::Changed);
  ReplaceByRename(dir, path, Flipped(old, 3, 4));
  SetModifiedAt(path, was);
  EXPECT_EQ(CheckOnDisk(path, unhashed, nullptr, hashOfOld).State, TDiskState::Changed);
}

TEST(FingerprintOfWritten, DescribesTheSavedFile) {
  test::TempDir dir;
  const Bytes bytes = test::RandomBytes(1000, 6);
  const std::string path = dir.Write("saved.bin", bytes);
  const TFileFingerprint saved = FingerprintOfWritten(path, bytes);
  EXPECT_EQ(saved.Size, 1000);
  EXPECT_EQ(CheckOnDisk(path, saved).State, TDiskState::Unchanged);
  dir.Write("saved.bin", Flipped(bytes, 999, 2));
  SetModifiedAt(path, saved.ModifiedAt);
  EXPECT_EQ(CheckOnDisk(path, saved).State, TDiskState::Changed);
  EXPECT_EQ(FingerprintOfWritten((dir.Path() / "none").string(), bytes).Size, -1);
}

}  // namespace
}  // namespace vorbelle
