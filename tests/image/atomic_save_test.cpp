/*
 * Saves byte arrays through WriteFileAtomically into a temporary folder, then checks both the
 * returned result and what is left on disk. Listing the folder afterwards is how a forgotten
 * temporary file is caught, on success and on failure alike. The first tests cover saves that
 * work, and the later ones failures, where the old content must survive and the error must be the
 * system's text for a given errno. Two scope guards change settings of the whole process, the
 * umask and the file size limit, so they enclose little more than the save itself.
 */
#include "image/atomic_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image/file_test_support.h"
#include "image/read_whole_file.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Entries;
using test::ModeOf;
using test::PermissionsBind;
using Status = ReadResult::Status;


// One path serves all four sizes, so the first round creates the file and the others replace it.
// Going from 70000 bytes to 10 and then to 0 would show a tail of the older content if the file
// were overwritten without being cut.
TEST(WriteFileAtomically, CreatesOrReplacesAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "game.gb").string();
  // New file, a longer one over it, a shorter one, and nothing at all.
  for (const size_t size : {size_t{1000}, size_t{70000}, size_t{10}, size_t{0}}) {
    SCOPED_TRACE(size);
    // The seed follows the size, 1005 for 1000 bytes, so a failing round can be repeated with the
    // same content.
    const Bytes bytes = test::RandomBytes(size, uint32_t(size) + 5);
    const WriteResult w = WriteFileAtomically(path, bytes);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_TRUE(w.error.empty());
    EXPECT_EQ(test::ReadFileBytes(path), bytes);
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"game.gb"});
  }
}

// The name has no folder part, so the writer has to take the working folder as the place for the
// file.
TEST(WriteFileAtomically, RelativePathWritesIntoTheWorkingFolder) {
  test::TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  const Bytes bytes = test::RandomBytes(100, 8);
  const WriteResult w = WriteFileAtomically("plain.gb", bytes);
  // The working folder belongs to the whole process, so it is put back before an assertion can
  // leave the test early.
  fs::current_path(before);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(dir.Read("plain.gb"), bytes);
}

TEST(WriteFileAtomically, ExistingFileKeepsItsPermissionBits) {
  test::TempDir dir;
  for (const mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}, mode_t{0604}}) {
    SCOPED_TRACE(mode);
    const std::string path = dir.Write("keep.gb", Bytes(10, 1));
    // chmod sets the bits exactly, whatever the umask is. Every mode in the list leaves the
    // owner's write bit on, so the next round can write the same file again.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const WriteResult w = WriteFileAtomically(path, Bytes(20, 2));
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(dir.Read("keep.gb"), Bytes(20, 2));
  }
}

// Sets the process umask for one scope.
class UmaskScope {
 public:
  // umask sets the new mask and returns the previous one, so a single call both applies and saves
  // it.
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(WriteFileAtomically, NewFileGetsTheUsualModeLessTheUmask) {
  test::TempDir dir;
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    // A new name for each mask keeps every save a creation, because an existing file would keep
    // its own mode instead. The mask is printed in decimal, so 022 gives "new18.gb".
    const std::string path = (dir.Path() / ("new" + std::to_string(mask) + ".gb")).string();
    {
      // The mask is restored at the end of this block, also when the assertion returns early.
      UmaskScope scope(mask);
      const WriteResult w = WriteFileAtomically(path, Bytes(5, 5));
      ASSERT_TRUE(w.ok) << w.error;
    }
    // 022 gives 0644, 077 gives 0600 and 002 gives 0664.
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);
  }
}

// A rename onto the link's own path would turn the link into a regular file and leave the real
// file with its old bytes. The writer therefore has to follow the whole chain, two.gb to one.gb to
// roms/real.gb, and replace the file at its end.
TEST(WriteFileAtomically, SymlinksStayLinksAndTheirFinalFileGetsTheBytes) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "roms");
  fs::create_directory(dir.Path() / "links");
  dir.Write("roms/real.gb", Bytes(10, 1));
  ::chmod((dir.Path() / "roms/real.gb").c_str(), 0640);
  // A link into another folder, and a link to that link.
  fs::create_symlink("../roms/real.gb", dir.Path() / "links/one.gb");
  fs::create_symlink("one.gb", dir.Path() / "links/two.gb");
  int seed = 0;
  for (const char* via : {"links/one.gb", "links/two.gb"}) {
    SCOPED_TRACE(via);
    const Bytes bytes = test::RandomBytes(500, uint32_t(++seed));
    const WriteResult w = WriteFileAtomically((dir.Path() / via).string(), bytes);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/one.gb"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/two.gb"));
    EXPECT_EQ(fs::read_symlink(dir.Path() / "links/one.gb"), "../roms/real.gb");
    EXPECT_EQ(fs::read_symlink(dir.Path() / "links/two.gb"), "one.gb");
    EXPECT_EQ(dir.Read("roms/real.gb"), bytes);
    EXPECT_EQ(ModeOf((dir.Path() / "roms/real.gb").string()), 0640u);
    // Both folders are listed because a temporary file could be left beside the link as well as
    // beside the real file.
    EXPECT_EQ(Entries(dir.Path() / "roms"), std::set<std::string>{"real.gb"});
    EXPECT_EQ(Entries(dir.Path() / "links"), (std::set<std::string>{"one.gb", "two.gb"}));
  }
}

// The link's target is relative, so it is resolved against the folder holding the link and the
// file appears there as made.gb.
TEST(WriteFileAtomically, DanglingSymlinkCreatesItsTarget) {
  test::TempDir dir;
  fs::create_symlink("made.gb", dir.Path() / "link.gb");
  const WriteResult w = WriteFileAtomically((dir.Path() / "link.gb").string(), Bytes(3, 9));
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.gb"));
  EXPECT_EQ(dir.Read("made.gb"), Bytes(3, 9));
}

// Failures that hold for every user, root included.
TEST(WriteFileAtomically, ImpossibleTargetsFailAndTouchNothing) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "folder");
  dir.Write("folder/inside.gb", Bytes(4, 4));
  fs::create_directory(dir.Path() / "gone");
  fs::remove(dir.Path() / "gone");  // a folder that vanished after it was chosen
  fs::create_symlink("folder", dir.Path() / "folderlink");
  // The two links point at each other, so following them never reaches a file and the save has to
  // end with ELOOP.
  fs::create_symlink("loop2", dir.Path() / "loop1");
  fs::create_symlink("loop1", dir.Path() / "loop2");
  dir.Write("file.gb", Bytes(4, 4));
  // A link to a folder fails as the folder itself does, with EISDIR. A regular file used as a
  // folder gives ENOTDIR, and a missing folder gives ENOENT because the writer creates no folders.
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"gone/game.gb", ENOENT},     {"missing/deeper/game.gb", ENOENT},
      {"folder", EISDIR},           {"folder/", EISDIR},
      {"folderlink", EISDIR},       {"loop1", ELOOP},
      {"file.gb/game.gb", ENOTDIR},
  };
  const auto before = Entries(dir.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WriteResult w = WriteFileAtomically((dir.Path() / c.name).string(), Bytes(8, 7));
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, std::strerror(c.error));
  }
  EXPECT_EQ(Entries(dir.Path()), before);
  EXPECT_EQ(Entries(dir.Path() / "folder"), std::set<std::string>{"inside.gb"});
  EXPECT_EQ(dir.Read("folder/inside.gb"), Bytes(4, 4));
  EXPECT_EQ(dir.Read("file.gb"), Bytes(4, 4));
  // For an empty path only the failure is required, not a particular error text.
  EXPECT_FALSE(WriteFileAtomically("", Bytes(1, 1)).ok);
}

// Creating a temporary file and renaming it both change the folder, so a folder without write
// permission stops the save even though the file itself could be written.
TEST(WriteFileAtomically, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "ro");
  const Bytes old = test::RandomBytes(1000, 2);
  const std::string path = dir.Write("ro/game.gb", old);
  ASSERT_EQ(::chmod((dir.Path() / "ro").c_str(), 0555), 0);
  // This has to come after the chmod, since it asks whether the new mode really holds this user
  // back.
  if (!PermissionsBind((dir.Path() / "ro").string(), W_OK))
    GTEST_SKIP() << "running as root: a 0555 folder is still writable";
  const WriteResult w = WriteFileAtomically(path, test::RandomBytes(1000, 3));
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, std::strerror(EACCES));
  EXPECT_EQ(test::ReadFileBytes(path), old);
  EXPECT_EQ(Entries(dir.Path() / "ro"), std::set<std::string>{"game.gb"});
}

// A rename needs permission on the folder only, so the file's 0444 mode would not prevent
// replacement by itself. The writer has to respect it on its own account.
TEST(WriteFileAtomically, ReadOnlyFileIsNotReplaced) {
  test::TempDir dir;
  const Bytes old = test::RandomBytes(100, 4);
  const std::string path = dir.Write("locked.gb", old);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  if (!PermissionsBind(path, W_OK)) GTEST_SKIP() << "running as root: a 0444 file is still writable";
  const WriteResult w = WriteFileAtomically(path, Bytes(100, 0));
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, std::strerror(EACCES));
  EXPECT_EQ(test::ReadFileBytes(path), old);
  EXPECT_EQ(ModeOf(path), 0444u);
}

// Lowers the file size limit for one scope; writes past it fail with EFBIG
// (instead of raising SIGXFSZ), for root too, much as a full disk would.
class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user may
    // raise the soft one again afterwards.
    lowered.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimitScope() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // The handler comes back last, once the old limit is in force again.
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

TEST(WriteFileAtomically, WriteThatStopsHalfwayKeepsTheOldFile) {
  test::TempDir dir;
  const Bytes old = test::RandomBytes(10000, 6);
  const std::string path = dir.Write("game.gba", old);
  // Result and flag live outside the block so that they are checked after the limit is lifted. It
  // applies to every file the process writes, test output sent to a file included.
  WriteResult w{};
  bool limited = false;
  {
    FileSizeLimitScope limit(4096);  // the first write is cut short, the next one fails
    limited = limit.ok();
    // Of the 65536 bytes only 4096 fit, so the save breaks off with a partial temporary file that
    // must be removed.
    if (limited) w = WriteFileAtomically(path, test::RandomBytes(65536, 7));
  }
  if (!limited) GTEST_SKIP() << "cannot lower RLIMIT_FSIZE here";
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, std::strerror(EFBIG));
  EXPECT_EQ(test::ReadFileBytes(path), old);
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"game.gba"});
}

// Renaming over a named pipe would swap it for a regular file, and opening it for writing could
// block until a reader came. The expected outcome is ENOTSUP with the pipe still in place.
TEST(WriteFileAtomically, NonRegularTargetIsNotReplaced) {
  test::TempDir dir;
  const std::string fifo = (dir.Path() / "pipe.gb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const WriteResult w = WriteFileAtomically(fifo, Bytes(4, 1));
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.error, std::strerror(ENOTSUP));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"pipe.gb"});
}

TEST(WriteFileAtomically, WrittenFileReadsBackWhole) {
  test::TempDir dir;
  const std::string path = (dir.Path() / "round.smc").string();
  // 3 << 20 is 3145728 bytes, by far the largest save here, and it is read back with the program's
  // own reader.
  const Bytes bytes = test::RandomBytes(3 << 20, 12);
  ASSERT_TRUE(WriteFileAtomically(path, bytes).ok);
  const ReadResult r = ReadWholeFile(path);
  EXPECT_EQ(r.status, Status::Ok);
  EXPECT_EQ(r.bytes, bytes);
}

}  // namespace
}  // namespace vorbelle
