/*
 * Runs SaveFile against real temporary folders and checks the result on disk: bytes, modes,
 * owners, ACLs, links and directory listings. A save either renames a finished temporary file over
 * the target or rewrites the target in place beside a backup, and the tests steer the choice
 * through hard links, ownership and folder modes. One table of KeepCase rows covers what must
 * survive a save. The last tests kill or break saves midway and check which scratch files later
 * saves may remove. Umask, working folder, file size limit and signal handler are process-wide, so
 * tests that change them put them back.
 */
#include "image/save_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/file_facts.h"
#include "image/file_test_support.h"
#include "image/read_whole_file.h"
#include "image/save_names.h"
#include "support/faulty_file_system.h"
#include "support/killed_save.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Entries;
using test::ModeOf;
using test::PermissionsBind;
using Status = ReadResult::Status;

// The users of the permission cases. Nobody is a member of kNogroup and of
// kHisOtherGroup; kOtherUser shares kNogroup with him.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kHisOtherGroup = 4343;
// Missing from the group list of kNobodyUser on purpose: without privileges an owner can give a
// file only to a group he belongs to, so nobody cannot make a new file that carries this group.
constexpr gid_t kForeignGroup = 4444;
constexpr uid_t kOtherUser = 4242;
const test::User kNobodyUser{kNobody, kNogroup, {kNogroup, kHisOtherGroup}};

TEST(SaveFile, CreatesOrReplacesAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  // The path stays the same for the whole loop, so the first round creates the file and the later
  // ones replace it. Going from 70000 bytes to 10 and then to 0 would expose a tail of old bytes
  // left behind.
  const std::string path = (dir.Path() / "game.gb").string();
  // New file, a longer one over it, a shorter one, and nothing at all.
  for (const size_t size : {size_t{1000}, size_t{70000}, size_t{10}, size_t{0}}) {
    SCOPED_TRACE(size);
    // The seed follows the size, 1005 for 1000 bytes and 15 for 10, so that a shorter content is
    // not simply the start of the one before it.
    const Bytes bytes = test::RandomBytes(size, uint32_t(size) + 5);
    const SaveResult r = SaveFile(path, bytes);
    ASSERT_TRUE(r.Saved) << r.Error;
    EXPECT_EQ(r.Error, 0);
    EXPECT_EQ(r.Strategy, SaveStrategy::Rename);
    EXPECT_EQ(test::ReadFileBytes(path), bytes);
    EXPECT_EQ(fs::file_size(path), size);
    // The whole listing is compared, so a leftover under any name fails the test.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"game.gb"});
  }
}

TEST(SaveFile, RelativePathWritesIntoTheWorkingFolder) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const Bytes bytes = test::RandomBytes(100, 8);
  const SaveResult r = SaveFile("plain.gb", bytes);
  const SaveResult again = SaveFile("plain.gb", Bytes(3, 1));
  // The working folder goes back before the first ASSERT, because a failing ASSERT returns from
  // the test at once and would leave the process inside a folder that TempDir is about to give up.
  fs::current_path(before);
  ASSERT_TRUE(r.Saved) << r.Error;
  ASSERT_TRUE(again.Saved) << again.Error;
  EXPECT_EQ(dir.Read("plain.gb"), Bytes(3, 1));
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"plain.gb"});
}

TEST(SaveFile, ExistingFileKeepsItsPermissionBits) {
  test::TempDir dir;
  // 06755 adds the set-user-ID and set-group-ID bits. Linux can drop these when a file is chowned
  // or written to, so a save that sets the mode too early would lose them.
  for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}, mode_t{0604}, mode_t{06755}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir.Write("keep.gb", Bytes(10, 1));
    // chmod sets the exact bits whatever the umask is, which a mode given at creation would not.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const SaveResult r = SaveFile(path, Bytes(20, 2));
    ASSERT_TRUE(r.Saved) << r.Error;
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(r.Mode, mode);
    EXPECT_EQ(dir.Read("keep.gb"), Bytes(20, 2));
  }
}

// Sets the process umask for one scope.
class UmaskScope {
 public:
  // umask can only be read by setting it, so the one call both installs the new mask and yields
  // the old one for the destructor.
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(SaveFile, NewFileGetsTheUsualModeLessTheUmask) {
  test::TempDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    // The mask is printed in decimal, so 022, 077 and 002 give new18.gb, new63.gb and new2.gb. A
    // name of its own per round matters: an existing file would keep its mode and the umask would
    // play no part.
    const std::string path = (dir.Path() / ("new" + std::to_string(mask) + ".gb")).string();
    UmaskScope scope(mask);
    const SaveResult r = SaveFile(path, Bytes(5, 5));
    ASSERT_TRUE(r.Saved) << r.Error;
    // The masks 022, 077 and 002 must give 0644, 0600 and 0664.
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);
    EXPECT_EQ(r.Mode, 0666 & ~mask);
  }
}

TEST(SaveFile, FileDeletedWhileOpenComesBackWithTheModeItHad) {
  test::TempDir dir;
  // With this mask an ordinary new file would get 0644, so the 0666 round passes only if the
  // remembered mode is applied explicitly after creation.
  UmaskScope scope(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0666}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir.Write("gone.gb", Bytes(10, 1));
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // The mode has to be read while the file still exists; after the removal below there is
    // nothing left to ask, and the caller's copy is the only source for ModeIfMissing.
    const std::optional<mode_t> atOpening = PermissionBitsOf(path);
    ASSERT_EQ(atOpening, mode);
    fs::remove(path);
    SaveOptions options;
    options.ModeIfMissing = atOpening;
    const SaveResult r = SaveFile(path, Bytes(20, 2), options);
    ASSERT_TRUE(r.Saved) << r.Error;
    EXPECT_EQ(ModeOf(path), mode);  // 0666 too, past the umask
    EXPECT_EQ(dir.Read("gone.gb"), Bytes(20, 2));
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"gone.gb"});
  }
  // A path that never existed yields no mode at all, not zero, which would be a valid mode of its
  // own.
  EXPECT_EQ(PermissionBitsOf((dir.Path() / "never.gb").string()), std::nullopt);
}

TEST(SaveFile, SymlinksStayLinksAndTheirFinalFileGetsTheBytes) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "roms");
  fs::create_directory(dir.Path() / "links");
  dir.Write("roms/real.gb", Bytes(10, 1));
  ::chmod((dir.Path() / "roms/real.gb").c_str(), 0640);
  // A link into another folder, and a link to that link.
  fs::create_symlink("../roms/real.gb", dir.Path() / "links/one.gb");
  // Relative link texts resolve from the folder the link is in: two.gb leads to links/one.gb, and
  // that leads to roms/real.gb. Resolving either from the working folder would miss the file.
  fs::create_symlink("one.gb", dir.Path() / "links/two.gb");
  int seed = 0;
  for (const char* via : {"links/one.gb", "links/two.gb"}) {
    SCOPED_TRACE(via);
    const Bytes bytes = test::RandomBytes(500, uint32_t(++seed));
    const SaveResult r = SaveFile((dir.Path() / via).string(), bytes);
    ASSERT_TRUE(r.Saved) << r.Error;
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/one.gb"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/two.gb"));
    // Comparing the link text as well catches a link that was deleted and made again with an
    // absolute target.
    EXPECT_EQ(fs::read_symlink(dir.Path() / "links/one.gb"), "../roms/real.gb");
    EXPECT_EQ(fs::read_symlink(dir.Path() / "links/two.gb"), "one.gb");
    EXPECT_EQ(dir.Read("roms/real.gb"), bytes);
    EXPECT_EQ(ModeOf((dir.Path() / "roms/real.gb").string()), 0640u);
    // Both folders are listed, since a temporary file could be left next to the link as well as
    // next to the real file.
    EXPECT_EQ(Entries(dir.Path() / "roms"), std::set<std::string>{"real.gb"});
    EXPECT_EQ(Entries(dir.Path() / "links"), (std::set<std::string>{"one.gb", "two.gb"}));
  }
}

TEST(SaveFile, DanglingSymlinkCreatesItsTarget) {
  test::TempDir dir;
  // The link text is relative, so the new file must appear beside the link and not in the working
  // folder.
  fs::create_symlink("made.gb", dir.Path() / "link.gb");
  const SaveResult r = SaveFile((dir.Path() / "link.gb").string(), Bytes(3, 9));
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.gb"));
  EXPECT_EQ(dir.Read("made.gb"), Bytes(3, 9));
}

// Failures that hold for every user, root included.
TEST(SaveFile, ImpossibleTargetsFailAndTouchNothing) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "folder");
  dir.Write("folder/inside.gb", Bytes(4, 4));
  fs::create_directory(dir.Path() / "gone");
  fs::remove(dir.Path() / "gone");  // a folder that vanished after it was chosen
  fs::create_symlink("folder", dir.Path() / "folderlink");
  fs::create_symlink("loop2", dir.Path() / "loop1");
  fs::create_symlink("loop1", dir.Path() / "loop2");
  dir.Write("file.gb", Bytes(4, 4));
  // A plain open of a pipe for writing waits until a reader appears, so a save must find out the
  // file type without blocking on it. Nobody reads from this pipe.
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.gb").c_str(), 0644), 0);
  // Each row pairs a path below the temporary folder with the error the caller must see. The two
  // links to each other give ELOOP, a regular file used as a folder gives ENOTDIR, and a link to a
  // folder counts as that folder.
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"gone/game.gb", ENOENT},     {"missing/deeper/game.gb", ENOENT},
      {"folder", EISDIR},           {"folder/", EISDIR},
      {"folderlink", EISDIR},       {"loop1", ELOOP},
      {"file.gb/game.gb", ENOTDIR}, {"pipe.gb", ErrNotRegularFile},
  };
  const auto before = Entries(dir.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveResult r = SaveFile((dir.Path() / c.name).string(), Bytes(8, 7));
    EXPECT_FALSE(r.Saved);
    EXPECT_EQ(r.Error, c.error);
    // An empty OldBytesAt tells the caller that there is no backup to look for, since the old file
    // was not touched.
    EXPECT_EQ(r.OldBytesAt, "");
    EXPECT_EQ(r.Strategy, SaveStrategy::None);
  }
  EXPECT_EQ(Entries(dir.Path()), before);
  EXPECT_TRUE(fs::is_fifo(dir.Path() / "pipe.gb"));
  EXPECT_EQ(Entries(dir.Path() / "folder"), std::set<std::string>{"inside.gb"});
  EXPECT_EQ(dir.Read("folder/inside.gb"), Bytes(4, 4));
  EXPECT_EQ(dir.Read("file.gb"), Bytes(4, 4));
  // The empty path is tested apart from the table, where joining it to the temporary folder would
  // turn it into a folder path.
  EXPECT_EQ(SaveFile("", Bytes(1, 1)).Error, ENOENT);
}

// Permission failures; as root they run as nobody, whom they bind.
TEST(SaveFile, WhatTheUserMayNotWriteIsRefused) {
  test::TempDir dir;
  // Root passes permission checks on ordinary files and folders, so a save by root would succeed
  // here and prove nothing.
  const bool asNobody = test::CanBecomeAnotherUser();
  for (const char* folder : {"ro", "rw"}) fs::create_directory(dir.Path() / folder);
  const Bytes old = test::RandomBytes(100, 4);
  // The file is read-only but its folder is writable. A rename needs only the folder's permission,
  // so expecting EACCES shows that the file's own write permission is respected before it is
  // replaced.
  const std::string locked = dir.Write("rw/locked.gb", old);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string fresh = (dir.Path() / "ro" / "new.gb").string();
  ASSERT_EQ(::chmod((dir.Path() / "ro").c_str(), 0555), 0);
  if (asNobody) {
    for (const char* folder : {"ro", "rw"}) ::chown((dir.Path() / folder).c_str(), kNobody, kNogroup);
    ::chown(locked.c_str(), kNobody, kNogroup);
  } else if (!PermissionsBind(locked, W_OK)) {
    // Reached by a user who is not able to act as nobody and is yet not held back by mode 0444;
    // the refusals below could not happen for him.
    GTEST_SKIP() << "permissions do not bind this user";
  }
  for (const std::string& path : {locked, fresh}) {
    SCOPED_TRACE(path);
    // The new content is all zeros and as long as the old, so a write that slipped through would
    // show in the bytes even though the size stayed the same.
    const SaveResult r = asNobody ? test::SaveAs(kNobodyUser, path, Bytes(100, 0)) : SaveFile(path, Bytes(100, 0));
    EXPECT_FALSE(r.Saved);
    EXPECT_EQ(r.Error, EACCES);
  }
  EXPECT_EQ(test::ReadFileBytes(locked), old);
  EXPECT_EQ(ModeOf(locked), 0444u);
  EXPECT_TRUE(Entries(dir.Path() / "ro").empty());
  EXPECT_EQ(Entries(dir.Path() / "rw"), std::set<std::string>{"locked.gb"});
}

// A folder's default ACL is for new files: a replaced one keeps its own, or none.
TEST(SaveFile, FolderDefaultAclDoesNotSlipIntoAReplacedFile) {
  test::TempDir dir;
  // Written before the folder has its default ACL, because a file created afterwards would inherit
  // it and there would be no plain file left to protect.
  const std::string path = dir.Write("plain.gb", Bytes(100, 1));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // The named entry for user 4343 serves as a marker: a temporary file created in this folder
  // inherits it, and it would reach the saved file unless the save strips it before the rename.
  acl_t fallback = acl_from_text("u::rwx,u:4343:rwx,g::r-x,m::rwx,o::r-x");
  ASSERT_NE(fallback, nullptr);
  const bool set = acl_set_file(dir.Path().c_str(), ACL_TYPE_DEFAULT, fallback) == 0;
  // Freed before the skip test, since GTEST_SKIP returns from the function.
  acl_free(fallback);
  if (!set) GTEST_SKIP() << "this file system keeps no ACLs";
  const test::FileFacts before = test::FactsOf(path);
  ASSERT_EQ(before.Acl.find("4343"), std::string::npos);
  const SaveResult r = SaveFile(path, Bytes(200, 2));
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Strategy, SaveStrategy::Rename);
  const test::FileFacts after = test::FactsOf(path);
  EXPECT_EQ(after.Acl, before.Acl);
  EXPECT_EQ(after.Mode, 0640u);
  EXPECT_EQ(after.Attributes, before.Attributes);
  // A new file in that folder does get it.
  ASSERT_TRUE(SaveFile((dir.Path() / "new.gb").string(), Bytes(5, 5)).Saved);
  // The same marker must be present here. This also proves that the default ACL was in force, so
  // its absence above is the work of the save and not of the setup.
  EXPECT_NE(test::AclText((dir.Path() / "new.gb").string()).find("user:4343"), std::string::npos);
}

// Lowers the file size limit for one scope; writes past it fail with EFBIG
// (instead of raising SIGXFSZ), for root too, much as a full disk would.
class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write call returns
    // EFBIG instead.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // Only the soft limit is lowered. The hard limit stays, so that even an unprivileged process
    // may raise the soft one again in the destructor.
    lowered.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimitScope() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // The handler returns only after the limit is back, so no write in between can raise the
    // signal with its default action.
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

TEST(SaveFile, WriteThatStopsHalfwayKeepsTheOldFile) {
  test::TempDir dir;
  // The sizes are chosen around the limit of 16384: a backup of 10000 bytes fits below it, while
  // the 65536 new bytes run into it partway.
  const Bytes old = test::RandomBytes(10000, 6);
  const std::string path = dir.Write("game.gba", old);
  fs::create_hard_link(path, dir.Path() / "second.gba");  // rewritten in place, then put back
  // The first round saves a file with two names, which is rewritten in place. The second saves one
  // with a single name, which goes by rename, so both ways of failing are covered with the same
  // content.
  for (const char* name : {"game.gba", "alone.gba"}) {
    SCOPED_TRACE(name);
    if (name == std::string("alone.gba")) {
      // Dropping the other name brings the link count back to one, and the rename gives the file
      // the name this round expects.
      fs::remove(dir.Path() / "second.gba");
      fs::rename(path, dir.Path() / name);
    }
    SaveResult r{};
    bool limited = false;
    {
      FileSizeLimitScope limit(16384);  // room for the backup, not for the new bytes
      limited = limit.ok();
      // The result is only stored here and checked after the scope. The limit holds for every file
      // this process writes, test output included, so it should cover nothing but the save.
      if (limited) r = SaveFile((dir.Path() / name).string(), test::RandomBytes(65536, 7));
    }
    if (!limited) GTEST_SKIP() << "cannot lower RLIMIT_FSIZE here";
    EXPECT_FALSE(r.Saved);
    EXPECT_EQ(r.Error, EFBIG);
    // The old bytes are back under their own name, so no backup needs to be reported.
    EXPECT_EQ(r.OldBytesAt, "");
    EXPECT_EQ(dir.Read(name), old);
  }
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"alone.gba"});
}

TEST(SaveFile, WrittenFileReadsBackWhole) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "round.smc").string();
  // 3 MiB, to take the content well past what a single small buffer would hold.
  const Bytes bytes = test::RandomBytes(3 << 20, 12);
  ASSERT_TRUE(SaveFile(path, bytes).Saved);
  const ReadResult r = ReadWholeFile(path);
  EXPECT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.bytes, bytes);
}

TEST(SaveFile, ProgressCountsUpToTheBytesMoved) {
  test::TempDir dir;
  const std::string path = dir.Write("big.bin", Bytes(3 << 20, 1));
  fs::create_hard_link(path, dir.Path() / "second.bin");
  // In place has to come first: it needs the second name, and it counts on the 3 MiB file from the
  // setup as its old content. After that round the file holds 5 MiB and 3 bytes.
  for (const SaveStrategy strategy : {SaveStrategy::InPlace, SaveStrategy::Rename}) {
    if (strategy == SaveStrategy::Rename) fs::remove(dir.Path() / "second.bin");
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    SaveOptions options;
    options.Progress = [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); };
    // The 3 extra bytes make the length 5242883, no multiple of any power-of-two chunk, so a last
    // partial piece has to be reported too.
    const Bytes bytes = test::RandomBytes((5 << 20) + 3, 2);
    const SaveResult r = SaveFile(path, bytes, options);
    ASSERT_TRUE(r.Saved) << r.Error;
    EXPECT_EQ(r.Strategy, strategy);
    // In place, the backup copy of the old bytes counts too.
    const uint64_t total = bytes.size() + (strategy == SaveStrategy::InPlace ? (3 << 20) : 0);
    // A lower bound only, so the test does not depend on the exact number of pieces. It also
    // guarantees that the call to back() below has an element. In place the final total is 5242883
    // + 3145728 = 8388611.
    ASSERT_GE(reports.size(), 6u);
    for (size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].second, total);
      if (i > 0) {
        // Strictly greater: a repeated or falling count would make a progress display stall or
        // jump back.
        EXPECT_GT(reports[i].first, reports[i - 1].first);
      }
    }
    EXPECT_EQ(reports.back().first, total);
  }
}

// --- what a save keeps: one table over the ways a file can be ---

struct KeepCase {
  const char* Name;
  bool ByNobody;  // saved by nobody in a child process; by root otherwise
  // The four ids default to root. A row that leaves them alone counts as a case of root's own
  // files and can also run for an ordinary user.
  uid_t FileUid = 0;
  gid_t FileGid = 0;
  mode_t FileMode = 0644;
  uid_t FolderUid = 0;  // the folder's group is kNogroup
  mode_t FolderMode = 0755;
  bool HardLink = false;   // a second name in another folder
  const char* Acl = nullptr;  // with a user attribute beside it
  bool Sparse = false;
  bool RealImage = false;  // a real cartridge image instead of random bytes
  std::string FileName = "game.gb";
  // Rename is the normal way. A row names InPlace where a new file could not stand in for the old
  // one, because of a second name, an owner or group that cannot be given, or a folder that takes
  // no new files.
  SaveStrategy Expected = SaveStrategy::Rename;
  // An error from syncing the folder is reported but does not make the save fail. Mode 0300 shows
  // this: the rename works, but the folder cannot be opened for reading and gives EACCES.
  int FolderSyncError = 0;
};

// Lambda takes two bytes in UTF-8, so 124 letters and the ending make 251 bytes. File name limits
// count bytes, and a scratch name that is shortened to fit has to cope with letters of more than
// one byte.
std::string GreekName(int letters) {
  std::string name;
  for (int i = 0; i < letters; ++i) name += "λ";
  return name + ".gb";
}

// The group's entry differs from the mask, so a mask that slips into the group bits shows.
constexpr const char* kOwnersAcl = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--";
// The group may write, so nobody may as one of its users.
constexpr const char* kGroupsAcl = "u::rw-,u:4343:r--,g::rw-,m::rw-,o::r--";

// The names of 250, 251 and 255 bytes press against the usual limit of 255 bytes for a name, where
// appending a suffix to form a scratch name no longer fits. In the setgid folder with mode 02775
// nobody could create and rename a file, but it would then belong to him, so those rows expect
// InPlace.
const KeepCase kKeepCases[] = {
    {.Name = "Owner", .ByNobody = true, .FileUid = kNobody, .FileGid = kNogroup, .FolderUid = kNobody},
    {.Name = "OwnerWithAclAndAttribute", .ByNobody = true, .FileUid = kNobody, .FileGid = kNogroup,
     .FileMode = 0640, .FolderUid = kNobody, .Acl = kOwnersAcl},
    {.Name = "OwnerOfAFileOfHisOtherGroup", .ByNobody = true, .FileUid = kNobody,
     .FileGid = kHisOtherGroup, .FileMode = 0640, .FolderUid = kNobody},
    {.Name = "OwnerOfAFileOfAGroupHeIsNotIn", .ByNobody = true, .FileUid = kNobody,
     .FileGid = kForeignGroup, .FolderUid = kNobody, .Expected = SaveStrategy::InPlace},
    {.Name = "OwnerWithASecondLinkAclAndAttribute", .ByNobody = true, .FileUid = kNobody,
     .FileGid = kNogroup, .FileMode = 0664, .FolderUid = kNobody, .HardLink = true, .Acl = kOwnersAcl,
     .RealImage = true, .Expected = SaveStrategy::InPlace},
    {.Name = "OtherUserOfTheGroup", .ByNobody = true, .FileUid = kOtherUser, .FileGid = kNogroup,
     .FileMode = 0664, .FolderUid = kOtherUser, .FolderMode = 02775, .Expected = SaveStrategy::InPlace},
    {.Name = "OtherUserOfTheGroupWithASecondLinkAclAndAttribute", .ByNobody = true,
     .FileUid = kOtherUser, .FileGid = kNogroup, .FileMode = 0664, .FolderUid = kOtherUser,
     .FolderMode = 02775, .HardLink = true, .Acl = kGroupsAcl, .RealImage = true,
     .Expected = SaveStrategy::InPlace},
    {.Name = "FolderWritableButNotReadable", .ByNobody = true, .FileUid = kNobody,
     .FileGid = kNogroup, .FolderUid = kNobody, .FolderMode = 0300, .FolderSyncError = EACCES},
    {.Name = "ReadOnlyFolderWritableFile", .ByNobody = true, .FileUid = kNobody, .FileGid = kNogroup,
     .FolderUid = kNobody, .FolderMode = 0555, .Expected = SaveStrategy::InPlace},
    {.Name = "RootSavesAnotherUsersFile", .ByNobody = false, .FileUid = kOtherUser,
     .FileGid = kForeignGroup, .FileMode = 0640, .Acl = kOwnersAcl},
    {.Name = "RootKeepsSetIdBits", .ByNobody = false, .FileUid = kOtherUser, .FileGid = kForeignGroup,
     .FileMode = 06755},
    {.Name = "RootWithASecondLink", .ByNobody = false, .HardLink = true, .Acl = kOwnersAcl,
     .Expected = SaveStrategy::InPlace},
    {.Name = "SparseImage", .ByNobody = false, .Sparse = true},
    {.Name = "SparseImageWithASecondLink", .ByNobody = false, .HardLink = true, .Sparse = true,
     .Expected = SaveStrategy::InPlace},
    {.Name = "NameOf250Bytes", .ByNobody = false, .FileName = std::string(247, 'n') + ".gb"},
    {.Name = "NameOf124GreekLetters", .ByNobody = false, .FileName = GreekName(124)},
    {.Name = "NameOf255BytesWithASecondLink", .ByNobody = false, .HardLink = true,
     .FileName = std::string(252, 'n') + ".gb", .Expected = SaveStrategy::InPlace},
};

// GoogleTest finds this overload by argument type; without it a failing row would be printed as
// raw bytes.
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.Name; }

class SaveKeeps : public testing::TestWithParam<KeepCase> {};

// A sparse image: 64 MiB of which three blocks hold data.
Bytes SparseBytes(uint32_t seed) {
  Bytes bytes(64 << 20, 0);
  // The blocks sit at the start, at 20 MiB and in the last 4096 bytes, so holes of different
  // lengths lie between them and the file ends in data.
  for (const size_t at : {size_t{0}, size_t{20} << 20, (size_t{64} << 20) - 4096}) {
    const Bytes block = test::RandomBytes(4096, seed++);
    std::copy(block.begin(), block.end(), bytes.begin() + ptrdiff_t(at));
  }
  return bytes;
}

// Setting the length first makes the whole file one hole, and then only blocks with data are
// written. The length has to be a multiple of 4096, because each step reads a full block.
bool WriteSparse(const std::string& path, const Bytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, off_t(bytes.size())) == 0;
  // A block is all zeros when its first byte is zero and each byte equals the next one, which the
  // comparison of the block with itself shifted by one tests: 4095 pairs cover all 4096 bytes.
  for (size_t at = 0; ok && at < bytes.size(); at += 4096)
    if (bytes[at] != 0 || std::memcmp(&bytes[at], &bytes[at + 1], 4095) != 0)
      ok = ::pwrite(fd, &bytes[at], 4096, off_t(at)) == 4096;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
  return ::close(fd) == 0 && ok;
}

// The order of the setup matters. The owner is set before the mode, since chown may clear set-id
// bits; the ACL follows the mode, since chmod would alter its mask; the folder gets its owner and
// mode last, since some rows make it read-only. The facts are recorded after all of this and
// compared after the save.
TEST_P(SaveKeeps, EverythingButTheBytes) {
  const KeepCase& c = GetParam();
  // The cases of root's own files run as any user, on that user's files.
  const bool root = test::CanBecomeAnotherUser();
  // Rows that leave all ids at zero need no privileges: the current user's ids take the place of
  // root's below, and the chown calls then change nothing.
  const bool ownFiles = !c.ByNobody && c.FileUid == 0 && c.FileGid == 0 && c.FolderUid == 0;
  if (!root && !ownFiles) GTEST_SKIP() << "needs root, to give files owners and to act as nobody";
  const uid_t fileUid = ownFiles ? ::geteuid() : c.FileUid;
  const gid_t fileGid = ownFiles ? ::getegid() : c.FileGid;
  const uid_t folderUid = ownFiles ? ::geteuid() : c.FolderUid;
  const gid_t folderGid = ownFiles ? ::getegid() : kNogroup;
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  const fs::path folder = dir.Path() / "roms";
  fs::create_directories(folder);
  fs::create_directories(dir.Path() / "links");
  // Nobody owns this folder and it is closed to others, so a save by nobody has a place for its
  // backup when the folder of the file takes no new files.
  fs::create_directories(dir.Path() / "cache");
  ::chown((dir.Path() / "cache").c_str(), kNobody, kNogroup);
  ::chmod((dir.Path() / "cache").c_str(), 0700);
  if (c.Acl && !test::FolderKeepsAclsAndAttributes(folder.string()))
    GTEST_SKIP() << "this file system keeps no ACLs or user attributes";

  Bytes old;
  if (c.RealImage) {
    const fs::path source = test::FixturePath("gb/m3_bgp_change.gb");
    if (source.empty()) GTEST_SKIP() << "the shared real images are not here";
    old = test::ReadFileBytes(source);
  } else {
    old = c.Sparse ? SparseBytes(3) : test::RandomBytes(200000, 3);
  }
  Bytes edited = old;
  // XOR with a nonzero value is sure to change a byte. For 200000 bytes the places are 336, 100000
  // and 199999, so an early, a middle and the last byte differ. The content must be longer than
  // 0x150 bytes.
  for (size_t at : {size_t{0x150}, edited.size() / 2, edited.size() - 1}) edited[at] ^= 0x5A;

  const std::string path = (folder / c.FileName).string();
  if (c.Sparse) {
    ASSERT_TRUE(WriteSparse(path, old));
  } else {
    dir.Write("roms/" + c.FileName, old);
  }
  ASSERT_EQ(::chown(path.c_str(), fileUid, fileGid), 0);
  ASSERT_EQ(::chmod(path.c_str(), c.FileMode), 0);
  const std::string link = (dir.Path() / "links" / "second.gb").string();
  if (c.HardLink) {
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  }
  if (c.Acl) {
    // Setting the ACL also rewrites the permission bits, with the mask standing in the group's
    // place. Under kOwnersAcl a row with FileMode 0640 therefore ends up as 0664, which is the
    // mode recorded as the one to keep.
    ASSERT_TRUE(test::SetAcl(path, c.Acl));
    // 18 is the length of the text without its closing zero byte, so the value read back equals
    // the plain string.
    ASSERT_EQ(::setxattr(path.c_str(), "user.comment", "kept by every save", 18, 0), 0);
  }
  ASSERT_EQ(::chown(folder.c_str(), folderUid, folderGid), 0);
  ASSERT_EQ(::chmod(folder.c_str(), c.FolderMode), 0);

  const test::FileFacts before = test::FactsOf(path);
  const auto entries = Entries(folder);
  if (c.Sparse) {
    // Three blocks of 4096 bytes are far below 1 MiB. A file system that fills holes stops here,
    // before it could be mistaken for a save that inflates the file.
    ASSERT_LT(before.Allocated, off_t{1} << 20) << "the sparse fixture is not sparse here";
  }

  SaveOptions options;
  // Only the parent of this folder exists. A save that needs it has to create it, which is why its
  // existence is checked before it is listed at the end.
  options.CacheFolder = (dir.Path() / "cache" / "vorbelle").string();
  const SaveResult r = c.ByNobody ? test::SaveAs(kNobodyUser, path, edited, options) : SaveFile(path, edited, options);
  ASSERT_TRUE(r.Saved) << "error " << r.Error;
  EXPECT_EQ(r.Error, 0);
  EXPECT_EQ(r.Strategy, c.Expected);
  EXPECT_EQ(r.FolderSyncError, c.FolderSyncError);
  EXPECT_EQ(r.OldBytesAt, "");

  const test::FileFacts after = test::FactsOf(path);
  EXPECT_EQ(test::ReadFileBytes(path), edited);
  EXPECT_EQ(after.Mode, before.Mode);
  EXPECT_EQ(r.Mode, before.Mode);
  EXPECT_EQ(after.Uid, before.Uid);
  EXPECT_EQ(after.Gid, before.Gid);
  EXPECT_EQ(after.Links, before.Links);
  EXPECT_EQ(after.Acl, before.Acl);
  EXPECT_EQ(after.Attributes, before.Attributes);
  if (c.Acl) {
    // Still an extended ACL, not the bare permission bits.
    EXPECT_NE(after.Acl.find("mask::rw-"), std::string::npos) << after.Acl;
    EXPECT_EQ(after.Attributes.at("user.comment"), "kept by every save");
  }
  if (c.Expected == SaveStrategy::InPlace) {
    // The same inode proves that the file itself was rewritten and not swapped for another one.
    EXPECT_EQ(after.Inode, before.Inode);
  }
  if (c.HardLink) {
    // The other name must show the new bytes too. After a rename it would still lead to the old
    // file.
    EXPECT_EQ(test::ReadFileBytes(link), edited);
  }
  // Not inflated: a sparse image takes no more room than before, give or take a block.
  if (c.Sparse) {
    // For a 64 MiB image the edit at 32 MiB falls into a hole and needs one new block; 8192 bytes
    // leave room for that and one more.
    EXPECT_LE(after.Allocated, before.Allocated + 8192);
  }
  // No temporary or backup file stays, beside the file or in the cache.
  EXPECT_EQ(Entries(folder), entries);
  if (fs::exists(options.CacheFolder)) {
    EXPECT_TRUE(Entries(options.CacheFolder).empty());
  }
  EXPECT_EQ(Entries(dir.Path() / "links"), c.HardLink ? std::set<std::string>{"second.gb"} : std::set<std::string>{});
}

// The row's Name becomes the last part of the test name, so it has to be unique in the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(, SaveKeeps, testing::ValuesIn(kKeepCases),
                         [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.Name); });

// --- leftovers of a killed save ---

using test::SaveKilledAt;

// Anything whose name does not classify as a target counts as scratch, including a file that
// merely looks like one, as the look-alike in the next test does.
std::set<std::string> ScratchEntries(const fs::path& folder) {
  std::set<std::string> scratch;
  for (const std::string& name : Entries(folder))
    if (test::FaultyFileSystem::Kind(name) != test::On::Target) scratch.insert(name);
  return scratch;
}

TEST(SaveFile, TemporaryFileOfAKilledSaveGoesAtTheNextSave) {
  test::TempDir dir;
  const Bytes old = test::RandomBytes(3 << 20, 1);
  const std::string path = dir.Write("game.gb", old);
  // An unrelated file that looks alike stays.
  dir.Write(".other.gb.00000000abcdef.vorbelle-tmp", Bytes(1, 1));
  // The child dies while it works on the temporary file, before any rename, so the target still
  // holds its old bytes. What it leaves is the file the next save has to clear away.
  ASSERT_TRUE(SaveKilledAt(path, test::RandomBytes(3 << 20, 2), test::On::Temporary, 2));
  // The leftover and the look-alike of the other file name.
  ASSERT_EQ(ScratchEntries(dir.Path()).size(), 2u);
  EXPECT_EQ(dir.Read("game.gb"), old);

  const Bytes bytes = test::RandomBytes(1000, 3);
  ASSERT_TRUE(SaveFile(path, bytes).Saved);
  EXPECT_EQ(dir.Read("game.gb"), bytes);
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"game.gb", ".other.gb.00000000abcdef.vorbelle-tmp"}));
}

// The backup of a save killed while it rewrote the file is the only whole
// copy of its old bytes: no later save removes it, whatever it writes; it is
// found for the user to decide, and goes only when asked to.
TEST(SaveFile, BackupOfAKilledInPlaceSaveStaysUntilTheUserHasDecided) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "cache");
  SaveOptions options;
  options.CacheFolder = (dir.Path() / "cache").string();
  const Bytes old = test::RandomBytes(3 << 20, 4);
  const std::string path = dir.Write("game.gb", old);
  fs::create_hard_link(path, dir.Path() / "second.gb");  // rewritten in place
  EXPECT_TRUE(UnfinishedSaveBackups(path, options).empty());
  // Killed while the file was half rewritten: the backup is the only whole copy.
  ASSERT_TRUE(SaveKilledAt(path, test::RandomBytes(3 << 20, 5), test::On::Target, 2, options));
  const auto scratch = ScratchEntries(dir.Path());
  ASSERT_EQ(scratch.size(), 1u);
  const std::string backup = (dir.Path() / *scratch.begin()).string();
  EXPECT_EQ(test::ReadFileBytes(backup), old);
  EXPECT_NE(dir.Read("game.gb"), old);
  EXPECT_EQ(UnfinishedSaveBackups(path, options), std::vector<std::string>{backup});
  // By the link that names it too.
  fs::create_symlink("game.gb", dir.Path() / "game.VRP");
  // The symlink resolves to game.gb, so the search runs for the real file. An editor that opened
  // the link gets the same answer.
  EXPECT_EQ(UnfinishedSaveBackups((dir.Path() / "game.VRP").string(), options), std::vector<std::string>{backup});
  // A hard link is not followed anywhere: second.gb is the same file, but the search goes by name
  // and the backup was made for game.gb.
  EXPECT_TRUE(UnfinishedSaveBackups((dir.Path() / "second.gb").string(), options).empty());

  // A save that fails keeps it, and so does one that succeeds, in place or by rename.
  test::FaultyFileSystem faulty;
  // The first sync of the target fails, which comes after its bytes were written. The failing save
  // has to put them back and remove its own backup, yet leave the older one alone.
  faulty.Faults = {{test::FsCall::Sync, test::On::Target, 1, EIO}};
  options.Fs = &faulty;
  EXPECT_FALSE(SaveFile(path, Bytes(10, 1), options).Saved);
  EXPECT_EQ(ScratchEntries(dir.Path()), scratch);
  options.Fs = nullptr;
  const Bytes bytes = test::RandomBytes(1000, 6);
  ASSERT_TRUE(SaveFile(path, bytes, options).Saved);
  EXPECT_EQ(dir.Read("game.gb"), bytes);
  EXPECT_EQ(dir.Read("second.gb"), bytes);
  fs::remove(dir.Path() / "second.gb");
  // With the second name gone the link count is one, so this save takes the other way and shows
  // that cleaning up after a rename spares the backup too.
  const SaveResult renamed = SaveFile(path, bytes, options);
  ASSERT_TRUE(renamed.Saved);
  EXPECT_EQ(renamed.Strategy, SaveStrategy::Rename);
  EXPECT_EQ(ScratchEntries(dir.Path()), scratch);
  EXPECT_EQ(test::ReadFileBytes(backup), old);

  // While a running save holds it, it is not the user's to decide on.
  {
    const int fd = ::open(backup.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file and not to the process, so it blocks the search although
    // both run in the same process. Closing the descriptor releases it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(UnfinishedSaveBackups(path, options).empty());
    ::close(fd);
  }
  EXPECT_EQ(RemoveUnfinishedSaveBackup(backup, options), 0);
  EXPECT_TRUE(UnfinishedSaveBackups(path, options).empty());
  EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"cache", "game.VRP", "game.gb"}));
}

// A save that failed and could not put the old bytes back leaves them in its
// backup, which counts as unfinished; two such, the newest first.
TEST(SaveFile, BackupOfAFailedSaveThatCouldNotPutTheBytesBackIsUnfinished) {
  test::TempDir dir;
  const Bytes old = test::RandomBytes(3 << 20, 10);
  const std::string path = dir.Write("game.gb", old);
  fs::create_hard_link(path, dir.Path() / "second.gb");
  std::vector<std::string> named;
  for (int round = 0; round < 2; ++round) {
    test::FaultyFileSystem faulty;
    // The first fault stops the new bytes partway, and the later one hits the attempt to write the
    // old bytes back. Only with both does OldBytesAt name a backup.
    faulty.Faults = {{test::FsCall::Write, test::On::Target, 2, ENOSPC, true}, {test::FsCall::Write, test::On::Target, 4, EIO}};
    SaveOptions options;
    options.Fs = &faulty;
    const SaveResult r = SaveFile(path, test::RandomBytes(3 << 20, 11), options);
    ASSERT_FALSE(r.Saved);
    ASSERT_FALSE(r.OldBytesAt.empty());
    // Inserted at the front, so the list is already in the expected order, newest first.
    named.insert(named.begin(), r.OldBytesAt);
    // Distinct modification times, whatever the clock's grain.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + round, 0}};
    // The access time is left alone. The modification times become 1000000000 and 1000000001
    // seconds, so the backup of the second round is clearly the newer one.
    ASSERT_EQ(::utimensat(AT_FDCWD, r.OldBytesAt.c_str(), times, 0), 0);
  }
  // Only the first round's backup, now last in the list, holds the original content. The second
  // round began with a file that the first had left half written.
  EXPECT_EQ(test::ReadFileBytes(named[1]), old);
  EXPECT_EQ(UnfinishedSaveBackups(path), named);
}

TEST(SaveFile, BackupInTheCacheOfAKilledSaveIsFoundAndStays) {
  if (!test::CanBecomeAnotherUser()) GTEST_SKIP() << "needs root, to act as nobody in a read-only folder";
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  fs::create_directories(dir.Path() / "ro");
  fs::create_directories(dir.Path() / "cache");
  const Bytes old = test::RandomBytes(3 << 20, 7);
  const std::string path = dir.Write("ro/game.gb", old);
  // The owners are set while the folders are still open; then the folder of the game becomes
  // read-only, which leaves the cache as the only place for a backup.
  for (const char* p : {"ro", "ro/game.gb", "cache"}) ::chown((dir.Path() / p).c_str(), kNobody, kNogroup);
  ::chmod((dir.Path() / "ro").c_str(), 0555);
  SaveOptions options;
  options.CacheFolder = (dir.Path() / "cache" / "vorbelle").string();
  // The save runs in a process acting as nobody, so the outcome comes back as an exit code: 0
  // means that the save was killed where it was meant to be.
  const int killed = test::RunAs(kNobodyUser, [&] { return SaveKilledAt(path, Bytes(3 << 20, 8), test::On::Target, 2, options) ? 0 : 1; });
  ASSERT_EQ(killed, 0);
  ASSERT_EQ(Entries(options.CacheFolder).size(), 1u);
  const std::string backup = *Entries(options.CacheFolder).begin();
  // The cache may serve files from many folders, so the name of the backup starts with the name of
  // the file it belongs to.
  EXPECT_TRUE(backup.starts_with("game.gb.")) << backup;
  EXPECT_EQ(test::ReadFileBytes(fs::path(options.CacheFolder) / backup), old);
  EXPECT_EQ(UnfinishedSaveBackups(path, options),
            std::vector<std::string>{(fs::path(options.CacheFolder) / backup).string()});

  const Bytes bytes = test::RandomBytes(5000, 9);
  const SaveResult r = test::SaveAs(kNobodyUser, path, bytes, options);
  ASSERT_TRUE(r.Saved) << r.Error;
  EXPECT_EQ(r.Strategy, SaveStrategy::InPlace);
  EXPECT_EQ(dir.Read("ro/game.gb"), bytes);
  // The second save needed a backup in the same folder and has removed its own, while the one from
  // the killed save remains.
  EXPECT_EQ(Entries(options.CacheFolder), std::set<std::string>{backup});
  EXPECT_EQ(Entries(dir.Path() / "ro"), std::set<std::string>{"game.gb"});
}

TEST(SaveFile, ScratchFileOfASaveStillRunningStays) {
  test::TempDir dir;
  const std::string path = dir.Write("game.gb", Bytes(10, 1));
  // Another save of the same file, in this process or another, holds its temporary file locked.
  const ScratchNaming naming{"game.gb", "game.gb", true, 255};
  const std::string busy = (dir.Path() / ScratchName(naming, ScratchKind::Temporary, "Busy00")).string();
  const int fd = ::open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The lock marks the scratch file as in use. It conflicts with a lock taken through any other
  // open of the file, so the saves below see it as held although they run in this process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ASSERT_TRUE(SaveFile(path, Bytes(20, 2)).Saved);
  EXPECT_TRUE(fs::exists(busy));
  ::close(fd);  // that save ended without cleaning up
  ASSERT_TRUE(SaveFile(path, Bytes(30, 3)).Saved);
  // The name and content did not change between the two saves, only the lock is gone, so the lock
  // alone decides whether a leftover is removed.
  EXPECT_FALSE(fs::exists(busy));
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"game.gb"});
}

}  // namespace
}  // namespace vorbelle
