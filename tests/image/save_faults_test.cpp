// Every step of a save made to fail in turn, below the save, through its file system.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/file_test_support.h"
#include "image/save_file.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Entries;
using test::Fault;
using test::FsCall;
using test::On;

struct FaultCase {
  const char* Name;
  bool Linked;  // the file has a second name, so it is rewritten in place
  std::vector<Fault> Faults;
  bool Saved;
  int Error = 0;  // of a failed save
  SaveStrategy Strategy = SaveStrategy::None;
  int FolderSyncError = 0;
  bool OldBytesInBackup = false;  // a failed save that names the backup holding the old bytes
  bool BackupLeft = false;        // a saved one whose backup could not be removed
  bool OtherOwner = false;        // the file belongs to another user (root only)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

const FaultCase kFaultCases[] = {
    // Through a temporary file renamed over the target.
    {"CreateTemporaryFile", false, {{FsCall::Open, On::Temporary, 1, ENOSPC}}, false, ENOSPC},
    {"CreateTemporaryFileRefused", false, {{FsCall::Open, On::Temporary, 1, EACCES}}, true, 0,
     SaveStrategy::InPlace},
    {"ShortWriteThenDiskFull", false, {{FsCall::Write, On::Temporary, 1, ENOSPC, true}}, false, ENOSPC},
    {"ShortWriteThenNoProgress", false, {{FsCall::Write, On::Temporary, 2, 0, true}}, false, EIO},
    {"Write", false, {{FsCall::Write, On::Temporary, 3, EIO}}, false, EIO},
    {"Fsync", false, {{FsCall::Sync, On::Temporary, 1, EIO}}, false, EIO},
    {"Fchmod", false, {{FsCall::Chmod, On::Temporary, 1, EPERM}}, false, EPERM},
    {"CloseReportsALateWriteError", false, {{FsCall::Close, On::Temporary, 1, EIO}}, false, EIO},
    {"Rename", false, {{FsCall::Rename, On::Temporary, 1, EIO}}, false, EIO},
    {"RenameOverABusyName", false, {{FsCall::Rename, On::Temporary, 1, EBUSY}}, true, 0,
     SaveStrategy::InPlace},
    {"AclCannotBeCopied", false, {{FsCall::CopyAcl, On::Any, 1, ENOTSUP}}, true, 0, SaveStrategy::InPlace},
    {"AttributesCannotBeCopied", false, {{FsCall::CopyAttributes, On::Any, 1, EPERM}}, true, 0,
     SaveStrategy::InPlace},
    {"OwnerCannotBeGiven", false, {{FsCall::Chown, On::Temporary, 1, EPERM}}, true, 0,
     SaveStrategy::InPlace, 0, false, false, true},
    {"FolderFsyncAfterTheRename", false, {{FsCall::SyncFolder, On::Any, 1, EIO}}, true, 0,
     SaveStrategy::Rename, EIO},
    // Rewriting the file in place after a backup.
    {"OpenForWriting", true, {{FsCall::Open, On::Target, 1, EACCES}}, false, EACCES},
    {"OpenForTheBackup", true, {{FsCall::Open, On::Target, 2, EIO}}, false, EIO},
    {"CreateBackup", true, {{FsCall::Open, On::Backup, 1, ENOSPC}}, false, ENOSPC},
    {"BackupRefusedBesideGoesToTheCache", true, {{FsCall::Open, On::Backup, 1, EACCES}}, true, 0,
     SaveStrategy::InPlace},
    {"WriteBackup", true, {{FsCall::Write, On::Backup, 2, ENOSPC, true}}, false, ENOSPC},
    {"FsyncBackup", true, {{FsCall::Sync, On::Backup, 1, EIO}}, false, EIO},
    {"RewriteShortThenDiskFull", true, {{FsCall::Write, On::Target, 2, ENOSPC, true}}, false, ENOSPC},
    {"RewriteTruncate", true, {{FsCall::Truncate, On::Target, 1, EIO}}, false, EIO},
    {"RewriteFsync", true, {{FsCall::Sync, On::Target, 1, EIO}}, false, EIO},
    {"RewriteClose", true, {{FsCall::Close, On::Target, 2, EIO}}, false, EIO},
    {"RewriteAndPuttingBackFail", true,
     {{FsCall::Write, On::Target, 2, ENOSPC, true}, {FsCall::Write, On::Target, 4, EIO}}, false, ENOSPC,
     SaveStrategy::None, 0, true},
    // The sweep for leftovers at the end of the save tries once more.
    {"BackupNotRemovedAtFirst", true, {{FsCall::Unlink, On::Backup, 1, EIO}}, true, 0, SaveStrategy::InPlace},
    {"BackupCannotBeRemoved", true, {{FsCall::Unlink, On::Backup, 1, EIO}, {FsCall::Unlink, On::Backup, 2, EIO}},
     true, 0, SaveStrategy::InPlace, 0, false, true},
};

class SaveFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SaveFault, LeavesTheOldBytesOrTheNewOnesAndNoDebris) {
  const FaultCase& c = GetParam();
  if (c.OtherOwner && ::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to another user";
  test::TempDir dir;
  fs::create_directories(dir.Path() / "roms");
  fs::create_directories(dir.Path() / "links");
  fs::create_directories(dir.Path() / "cache");
  const Bytes old = test::RandomBytes((3 << 20) + 5, 1);
  const Bytes edited = test::RandomBytes((5 << 19) + 7, 2);
  const std::string path = dir.Write("roms/game.gb", old);
  if (c.Linked) fs::create_hard_link(path, dir.Path() / "links" / "second.gb");
  if (c.OtherOwner) {
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
  }

  test::FaultyFileSystem faulty;
  faulty.Faults = c.Faults;
  SaveOptions options;
  options.Fs = &faulty;
  options.CacheFolder = (dir.Path() / "cache").string();
  const SaveResult r = SaveFile(path, edited, options);

  EXPECT_EQ(r.Saved, c.Saved);
  EXPECT_EQ(r.Error, c.Error);
  EXPECT_EQ(r.Strategy, c.Strategy);
  EXPECT_EQ(r.FolderSyncError, c.FolderSyncError);
  std::set<std::string> expected{"game.gb"};
  if (c.OldBytesInBackup) {
    ASSERT_FALSE(r.OldBytesAt.empty());
    EXPECT_EQ(fs::path(r.OldBytesAt).parent_path(), dir.Path() / "roms");
    EXPECT_EQ(test::ReadFileBytes(r.OldBytesAt), old);
    expected.insert(fs::path(r.OldBytesAt).filename().string());
  } else {
    EXPECT_EQ(r.OldBytesAt, "");
    EXPECT_EQ(test::ReadFileBytes(path), c.Saved ? edited : old);
  }
  if (c.Linked) {
    EXPECT_EQ(test::ReadFileBytes(dir.Path() / "links" / "second.gb"), test::ReadFileBytes(path));
  }
  if (c.BackupLeft) {
    const auto entries = Entries(dir.Path() / "roms");
    ASSERT_EQ(entries.size(), 2u);
    // The next save takes it away.
    const Bytes again = test::RandomBytes(1000, 3);
    ASSERT_TRUE(SaveFile(path, again).Saved);
    EXPECT_EQ(test::ReadFileBytes(path), again);
  }
  EXPECT_EQ(Entries(dir.Path() / "roms"), expected);
  EXPECT_TRUE(Entries(dir.Path() / "cache").empty());
  // The step that failed was really taken.
  for (const Fault& f : c.Faults) EXPECT_GE(faulty.Count(f.Call, f.Aim), f.Nth);
}

INSTANTIATE_TEST_SUITE_P(, SaveFault, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.Name); });

// Writing a sparse file in place makes holes of its zero blocks; where the
// file system cannot punch them, the zeros are written over the old data.
TEST(SaveInPlace, HolesThatCannotBePunchedAreWrittenAsZeros) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "sparse.gb").string();
  ASSERT_TRUE(test::MakeSparseFile(path, off_t{8} << 20));
  const Bytes data = test::RandomBytes(65536, 4);
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), off_t{1} << 20), ssize_t(data.size()));
    ::close(fd);
  }
  fs::create_hard_link(path, dir.Path() / "second.gb");
  Bytes zeros(8 << 20, 0);
  zeros[5] = 1;
  test::FaultyFileSystem faulty;
  faulty.Faults = {{FsCall::PunchHole, On::Target, 1, EOPNOTSUPP}};
  SaveOptions options;
  options.Fs = &faulty;
  const SaveResult r = SaveFile(path, zeros, options);
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Strategy, SaveStrategy::InPlace);
  EXPECT_EQ(test::ReadFileBytes(path), zeros);
  EXPECT_EQ(faulty.Count(FsCall::PunchHole), 1);  // asked once, then the zeros were written
}

// A big file is flushed as it is written, so the last flush has little left
// to wait for; each flush is a step that can fail like the last one.
TEST(SaveFile, BigFileIsFlushedAlongTheWay) {
  test::TempDir dir;
  const std::string path = dir.Write("big.bin", Bytes(10, 1));
  const Bytes bytes = test::RandomBytes(size_t{70} << 20, 5);
  test::FaultyFileSystem counting;
  SaveOptions options;
  options.Fs = &counting;
  ASSERT_TRUE(SaveFile(path, bytes, options).Saved);
  EXPECT_EQ(counting.Count(FsCall::Sync, On::Temporary), 3);  // after 32 and 64 MiB, and at the end
  test::FaultyFileSystem failing;
  failing.Faults = {{FsCall::Sync, On::Temporary, 2, EIO}};
  options.Fs = &failing;
  const SaveResult r = SaveFile(path, Bytes(size_t{70} << 20, 2), options);
  EXPECT_FALSE(r.Saved);
  EXPECT_EQ(r.Error, EIO);
  EXPECT_EQ(test::ReadFileBytes(path), bytes);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"big.bin"});
}

}  // namespace
}  // namespace vorbelle
