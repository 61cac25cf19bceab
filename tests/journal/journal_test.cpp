// The journal of unsaved edits: what is appended reads back, a torn or broken
// tail is dropped and nothing after it trusted, a journal of another file or
// base is told apart, and every failure is a result the editing goes on after.

#include "journal/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "image/file_test_support.h"
#include "image/system_error.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"
#include "journal/journal_read.h"
#include "journal/state_folder.h"
#include "journal/journal_test_support.h"
#include "support/faulty_file_system.h"
#include "support/other_user.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::FsCall;

// Needs no file on disk: a zeroed stat gets just the size and a fixed time, and the hash comes
// from the bytes passed in, so equal images give matching bases. The nanoseconds are not zero, so
// a reader that loses them is noticed.
TFileFingerprint BaseFor(const Bytes& image) {
  struct stat st {};
  st.st_size = off_t(image.size());
  st.st_mtim = {1700000000, 123456789};
  return FingerprintOf(st, {0, 0}, image);
}

struct Edit {
  int64_t Offset;
  std::vector<uint8_t> Bytes;
};

// The same seed gives the same edits. Lengths run from 1 to 300, and the offset is taken modulo
// size minus length, so the edit ends inside the image. For seed 3 the first edit has 1 + 21 = 22
// bytes at offset 39, the second 1 + 152 = 153 bytes at 1016. The image must be longer than 300
// bytes, or the unsigned subtraction could give zero or wrap.
std::vector<Edit> SomeEdits(const Bytes& image, int count, uint32_t seed) {
  std::vector<Edit> edits;
  for (int i = 0; i < count; ++i) {
    const size_t length = 1 + (seed * 7 + size_t(i) * 131) % 300;
    const int64_t offset = int64_t((seed * 13 + size_t(i) * 977) % (image.size() - length));
    edits.push_back({offset, test::RandomBytes(length, seed + uint32_t(i))});
  }
  return edits;
}

// Compares the first `count` edits in order, so a test can pass its full list and expect a shorter
// prefix. The size is asserted first because the loop indexes the records; that assert leaves this
// helper, not the test that called it.
void ExpectRecords(const TJournalRead& read, const std::vector<Edit>& edits, size_t count) {
  ASSERT_EQ(read.Records.size(), count);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(read.Records[i].Offset, edits[i].Offset) << i;
    EXPECT_EQ(read.Records[i].Bytes, edits[i].Bytes) << i;
  }
}

Bytes FileBytes(const std::string& path) { return test::ReadFileBytes(path); }

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class JournalTest : public ::testing::Test {
 protected:
  // Must stay ahead of imagePath, whose initializer asks it for the folder; members are built in
  // the order they are declared.
  test::JournalHome home;
  const Bytes image = test::RandomBytes(0x8000, 1);
  // The tests use the path alone and write no image there: a journal is named by the path and tied
  // to the contents by the fingerprint.
  const std::string imagePath = (home.Dir().Path() / "game.gb").string();

  std::string JournalFile() const { return home.Journals() + "/" + JournalNameFor(imagePath); }
  std::string AsideFile() const { return home.Journals() + "/" + AsideNameFor(imagePath); }

  // A journal with the edits in it, closed as a crash would leave it (without Discard).
  std::string Written(const std::vector<Edit>& edits) {
    TJournal journal(imagePath, BaseFor(image));
    for (const Edit& e : edits) EXPECT_TRUE(journal.Append(e.Offset, e.Bytes));
    // Flush reports how the writing went. The journal's end at return then gives up its lock,
    // which is why later reads answer Ok and not InUse.
    EXPECT_EQ(journal.Flush(), 0);
    return journal.FilePath();
  }
};

TEST_F(JournalTest, RecordsReadBackAndApplyInOrder) {
  std::vector<Edit> edits = SomeEdits(image, 40, 3);
  edits.push_back({0, Bytes(1, 0xAB)});                              // the first byte
  edits.push_back({int64_t(image.size()) - 32, Bytes(32, 0xCD)});    // the last tile
  edits.push_back({edits[0].Offset, Bytes(edits[0].Bytes.size(), 7)});  // written again: the later wins
  const std::string file = Written(edits);
  EXPECT_EQ(file, JournalFile());

  const TJournalRead read = ReadJournalFor(imagePath);
  EXPECT_EQ(read.Status, TJournalStatus::Ok);
  EXPECT_EQ(read.ImagePath, imagePath);
  EXPECT_TRUE(read.Base.Matches(BaseFor(image)));
  // Matches passes over the time, so the nanoseconds need a check of their own.
  EXPECT_EQ(read.Base.ModifiedAt.tv_nsec, 123456789);
  EXPECT_EQ(read.Tail, TJournalTail::Clean);
  ExpectRecords(read, edits, edits.size());

  Bytes expected = image;
  for (const Edit& e : edits) std::copy(e.Bytes.begin(), e.Bytes.end(), expected.begin() + e.Offset);
  Bytes recovered = image;
  ASSERT_TRUE(ApplyRecords(read.Records, recovered));
  EXPECT_EQ(recovered, expected);
  // Counts positions that end up different, not bytes recorded: a place written twice counts once,
  // and a byte set to the value it had counts zero.
  int64_t differing = 0;
  for (size_t i = 0; i < image.size(); ++i) differing += image[i] != expected[i];
  EXPECT_EQ(BytesChangedBy(read.Records, image), differing);
}

TEST_F(JournalTest, NothingIsWrittenBeforeTheFirstEdit) {
  {
    TJournal journal(imagePath, BaseFor(image));
    EXPECT_EQ(journal.Flush(), 0);
  }
  EXPECT_FALSE(fs::exists(home.Journals()));
  EXPECT_EQ(ReadJournalFor(imagePath).Status, TJournalStatus::None);
}

TEST_F(JournalTest, ATornOrBrokenTailIsDroppedAndNothingAfterABadRecordIsTrusted) {
  const std::vector<Edit> edits = SomeEdits(image, 6, 9);
  const std::string file = Written(edits);
  const Bytes whole = FileBytes(file);
  // Where each record ends, from the lengths the edits have.
  std::vector<size_t> ends;
  // Walks back from the file's end, taking off head, new bytes and check for each record from last
  // to first. ends[i] becomes the place where record i stops and record i + 1 starts; what is left
  // over is the header.
  size_t end = whole.size();
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
    ends.insert(ends.begin(), end);
    end -= kRecordHeadBytes + e->Bytes.size() + kRecordCheckBytes;
  }
  const size_t headerEnd = end;
  struct Case {
    const char* name;
    std::function<Bytes()> damage;
    // How many records must survive, counted from the start. The tail is Torn where the damage
    // lies in the last record and Broken where further records follow it.
    size_t records;
    TJournalTail tail;
  };
  const Case cases[] = {
      {"Whole", [&] { return whole; }, 6, TJournalTail::Clean},
      {"LastCutInItsBytes", [&] { return Bytes(whole.begin(), whole.end() - 10); }, 5, TJournalTail::Torn},
      {"LastCutInItsHead", [&] { return Bytes(whole.begin(), whole.begin() + ends[4] + 5); }, 5, TJournalTail::Torn},
      {"LastCutBeforeItsCheck", [&] { return Bytes(whole.begin(), whole.end() - 2); }, 5, TJournalTail::Torn},
      // A power cut can leave the last record's length on disk but not its bytes.
      {"LastZeroed",
       [&] {
         Bytes b = whole;
         // Clears the sixth record from its first new byte through its check but keeps its head,
         // so the length still fits the file. A wrong check alone does not make this Broken; the
         // reader has to see it as an unfinished last write.
         std::fill(b.begin() + long(ends[4]) + long(kRecordHeadBytes), b.end(), 0);
         return b;
       },
       5, TJournalTail::Torn},
      {"MiddleByteFlipped",
       [&] {
         Bytes b = whole;
         b[ends[1] + kRecordHeadBytes] ^= 0x10;  // the third record's first new byte
         return b;
       },
       2, TJournalTail::Broken},
      {"MiddleLengthFlipped",
       [&] {
         Bytes b = whole;
         // A damaged length cannot be used to find the next record, so the two intact ones behind
         // it are given up as well.
         b[ends[2] + 8] ^= 0x01;  // the fourth record's length
         return b;
       },
       3, TJournalTail::Broken},
      {"FirstCheckFlipped",
       [&] {
         Bytes b = whole;
         b[ends[0] - 1] ^= 0x80;
         return b;
       },
       0, TJournalTail::Broken},
      {"HeaderOnly", [&] { return Bytes(whole.begin(), whole.begin() + long(headerEnd)); }, 0, TJournalTail::Clean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes damaged = c.damage();
    WriteFileBytes(file, damaged);
    const TJournalRead read = ReadJournalFor(imagePath);
    EXPECT_EQ(read.Status, TJournalStatus::Ok);
    EXPECT_EQ(read.Tail, c.tail);
    ExpectRecords(read, edits, c.records);
    // The trusted part ends with the last accepted record, or with the header when there is none.
    // For LastCutInItsHead the file is ends[4] + 5 bytes long and five records are trusted up to
    // ends[4], so 5 bytes are dropped.
    const size_t trusted = c.records == 0 ? headerEnd : ends[c.records - 1];
    EXPECT_EQ(read.DroppedBytes, int64_t(damaged.size() - trusted));
  }
}

TEST_F(JournalTest, AHeaderThatIsNotWholeAndIntactIsNotAJournal) {
  const std::string file = Written(SomeEdits(image, 2, 4));
  const Bytes whole = FileBytes(file);
  const size_t pathAt = 44;
  struct Case {
    const char* name;
    size_t keep;       // bytes kept of the file
    long flipAt;       // a byte flipped, or -1
  };
  const Case cases[] = {
      {"Empty", 0, -1},           {"MagicOnly", 8, -1},          {"CutInThePath", pathAt + 3, -1},
      {"MagicFlipped", whole.size(), 2}, {"SizeFlipped", whole.size(), 13}, {"PathFlipped", whole.size(), long(pathAt) + 1},
      {"PathLengthFlipped", whole.size(), 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b(whole.begin(), whole.begin() + long(c.keep));
    // A flip in the path gives NotAJournal, not OtherFile: the header has to be found damaged
    // before its path is compared with the one asked for.
    if (c.flipAt >= 0) b[size_t(c.flipAt)] ^= 0x04;
    WriteFileBytes(file, b);
    const TJournalRead read = ReadJournalFor(imagePath);
    EXPECT_EQ(read.Status, TJournalStatus::NotAJournal);
    EXPECT_TRUE(read.Records.empty());
  }
}

TEST_F(JournalTest, AJournalOfAnotherFileOrAnotherBaseIsToldApart) {
  Written(SomeEdits(image, 3, 5));
  // Another file's journal under this file's name (as two paths whose hashes meet).
  const std::string other = (home.Dir().Path() / "other.gb").string();
  {
    TJournal journal(other, BaseFor(image));
    ASSERT_TRUE(journal.Append(0, Bytes(4, 1)));
    ASSERT_EQ(journal.Flush(), 0);
    fs::rename(journal.FilePath(), JournalFile());
  }
  EXPECT_EQ(ReadJournalFor(imagePath).Status, TJournalStatus::OtherFile);
  EXPECT_TRUE(ReadJournalFor(imagePath).Records.empty());
  fs::remove(JournalFile());

  // The file on disk is no longer the one the edits apply to.
  Written(SomeEdits(image, 3, 5));
  const TJournalRead read = ReadJournalFor(imagePath);
  ASSERT_EQ(read.Status, TJournalStatus::Ok);
  EXPECT_TRUE(read.Base.Matches(BaseFor(image)));
  Bytes changed = image;
  changed[77] ^= 1;
  EXPECT_FALSE(read.Base.Matches(BaseFor(changed)));
  Bytes longer = image;
  longer.push_back(0);
  EXPECT_FALSE(read.Base.Matches(BaseFor(longer)));
  // A time set anew on the same bytes: the edits still apply.
  TFileFingerprint touched = BaseFor(image);
  touched.ModifiedAt.tv_sec += 60;
  EXPECT_TRUE(read.Base.Matches(touched));
}

TEST_F(JournalTest, ModesAreOwnerOnly) {
  const std::string file = Written(SomeEdits(image, 1, 2));
  EXPECT_EQ(test::ModeOf(file), 0600u);
  EXPECT_EQ(test::ModeOf(home.Journals()), 0700u);
  // A state home that did not exist is made private too.
  EXPECT_EQ(test::ModeOf((home.Dir().Path() / "state").string()), 0700u);
}

TEST_F(JournalTest, ModesAreOwnerOnlyWhateverTheUmask) {
  // With a umask of 0 nothing is masked off, so the modes must come from the journal's own calls.
  // Under 077 a folder asked for as 0777 would also come out as 0700 and hide a mistake. The umask
  // belongs to the whole process and is put back before the checks.
  const mode_t old = ::umask(0);
  const std::string file = Written(SomeEdits(image, 1, 2));
  ::umask(old);
  EXPECT_EQ(test::ModeOf(file), 0600u);
  EXPECT_EQ(test::ModeOf(home.Journals()), 0700u);
}

TEST_F(JournalTest, AStateFolderThatCannotServeIsAResultNotACrash) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    TFolderProblem problem;
    int error;
  };
  const fs::path state = home.Dir().Path() / "state";
  // FolderWritableByAll has to stay last: the check after the loop looks at the folder that case
  // leaves behind.
  const Case cases[] = {
      {"StateHomeIsAFile", [&] { WriteFileBytes(state.string(), {1}); }, TFolderProblem::CannotMake, ENOTDIR},
      {"FolderIsAFile",
       [&] {
         fs::create_directories(state);
         WriteFileBytes((state / "vorbelle").string(), {1});
       },
       TFolderProblem::NotAFolder, 0},
      {"FolderOpenToTheGroup",
       [&] {
         fs::create_directories(state / "vorbelle");
         fs::permissions(state / "vorbelle", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       },
       TFolderProblem::OpenToOthers, 0},
      {"FolderWritableByAll",
       [&] {
         fs::create_directories(state / "vorbelle");
         fs::permissions(state / "vorbelle", fs::perms::all);
       },
       TFolderProblem::OpenToOthers, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state);
    c.prepare();
    TJournal journal(imagePath, BaseFor(image));
    EXPECT_FALSE(journal.Append(16, Bytes(16, 2)));
    EXPECT_EQ(journal.Fault(), TJournalFault::Folder);
    EXPECT_EQ(journal.Error(), c.error);
    EXPECT_NE(journal.FailureText().find(home.Journals()), std::string::npos) << journal.FailureText();
    EXPECT_EQ(JournalFolder(true).Problem, c.problem);
    // Reported once; the next edits are refused quietly, and nothing was changed.
    EXPECT_FALSE(journal.Append(32, Bytes(16, 3)));
    // The reader refuses the folder too and says CannotRead; None would mean that there are no
    // unsaved edits.
    EXPECT_EQ(ReadJournalFor(imagePath).Status, TJournalStatus::CannotRead);
  }
  // Still 0777 after the refusals: the journal does not tighten a folder it did not make.
  EXPECT_EQ(fs::status(state / "vorbelle").permissions() & fs::perms::all, fs::perms::all);
}

TEST_F(JournalTest, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  fs::create_directories(home.Journals());
  // Root may write into the folder whoever owns it, so no system call would fail here; the refusal
  // has to come from comparing the owner.
  ASSERT_EQ(::chown(home.Journals().c_str(), 65534, 65534), 0);
  TJournal journal(imagePath, BaseFor(image));
  EXPECT_FALSE(journal.Append(0, Bytes(8, 1)));
  EXPECT_EQ(journal.Fault(), TJournalFault::Folder);
  EXPECT_EQ(JournalFolder(false).Problem, TFolderProblem::NotOurs);
}

TEST_F(JournalTest, AFolderThatTakesNoFileIsAResult) {
  // Root writes anywhere: the refusal comes from the file system stand-in.
  struct Case {
    const char* name;
    test::Fault fault;
    TJournalFault expected;
  };
  // The first write is the header's, so a full disk here counts as Create, while in a later write
  // it counts as Write. A lock call that fails with ENOLCK is Create too, not InUse, which is the
  // answer for a journal someone holds.
  const Case cases[] = {
      {"FolderCannotBeMade", {FsCall::MakeFolder, test::On::Any, 1, EACCES}, TJournalFault::Folder},
      {"ReadOnlyDisk", {FsCall::Open, test::On::Any, 1, EROFS}, TJournalFault::Create},
      {"HeaderDoesNotFit", {FsCall::Write, test::On::Any, 1, ENOSPC}, TJournalFault::Create},
      {"HeaderHalfWritten", {FsCall::Write, test::On::Any, 1, ENOSPC, true}, TJournalFault::Create},
      {"NoLock", {FsCall::TryLock, test::On::Any, 1, ENOLCK}, TJournalFault::Create},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home.Dir().Path() / "state");
    test::FaultyFileSystem files;
    files.Faults = {c.fault};
    TJournal journal(imagePath, BaseFor(image), &files);
    EXPECT_FALSE(journal.Append(0, Bytes(8, 1)));
    EXPECT_EQ(journal.Fault(), c.expected);
    EXPECT_EQ(journal.Error(), c.fault.Error);
    EXPECT_FALSE(journal.FailureText().empty());
    // No half-made journal is left behind.
    EXPECT_FALSE(fs::exists(JournalFile()));
  }
}

TEST_F(JournalTest, AStateHomeTheUserMayNotWriteIsAResult) {
  const fs::path state = home.Dir().Path() / "state";
  fs::create_directories(state);
  fs::permissions(state, fs::perms::owner_read | fs::perms::owner_exec);
  // Root writes anywhere: then another user tries, in a child process.
  const auto attempt = [&] {
    // Returns a status and uses no expectations, because a failed expectation in the child process
    // would not reach the parent's results.
    TJournal journal(imagePath, BaseFor(image));
    const bool refused = !journal.Append(0, Bytes(8, 1)) && journal.Fault() == TJournalFault::Folder &&
                         journal.Error() == EACCES &&
                         journal.FailureText().find(SystemErrorText(EACCES)) != std::string::npos;
    return refused ? 0 : 1;
  };
  if (test::CanBecomeAnotherUser())
    EXPECT_EQ(test::RunAs({65534, 65534, {}}, attempt), 0);
  else
    EXPECT_EQ(attempt(), 0);
  EXPECT_FALSE(fs::exists(state / "vorbelle"));
}

TEST_F(JournalTest, AFailedWriteLeavesEveryWholeRecordAndStopsTheJournal) {
  const std::vector<Edit> edits = SomeEdits(image, 5, 12);
  for (const bool shortWrite : {false, true}) {
    SCOPED_TRACE(shortWrite);
    fs::remove_all(home.Journals());
    test::FaultyFileSystem files;
    // The header is write 1, the first group of three records write 2; the
    // group of the fourth fails (half written, when short).
    files.Faults = {{FsCall::Write, test::On::Any, 3, ENOSPC, shortWrite}};
    TJournal journal(imagePath, BaseFor(image), &files);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(journal.Append(edits[i].Offset, edits[i].Bytes));
    // Needed before the fourth Append: it ends the first group, so that the fourth record goes out
    // in a write of its own, the third, where the fault waits.
    EXPECT_EQ(journal.Flush(), 0);
    EXPECT_TRUE(journal.Append(edits[3].Offset, edits[3].Bytes));  // the writer finds out
    EXPECT_EQ(journal.Flush(), ENOSPC);
    EXPECT_EQ(journal.Fault(), TJournalFault::Write);
    EXPECT_EQ(journal.Error(), ENOSPC);
    const int writes = files.Count(FsCall::Write);
    EXPECT_FALSE(journal.Append(edits[4].Offset, edits[4].Bytes));
    EXPECT_EQ(files.Count(FsCall::Write), writes);
    const TJournalRead read = ReadJournalFor(imagePath);
    EXPECT_EQ(read.Tail, TJournalTail::Clean);  // cut back to the last whole record
    ExpectRecords(read, edits, 3);
  }
}

TEST_F(JournalTest, AFailedSyncStopsTheJournal) {
  // The first sync makes the bytes durable, the second the new file's name in its folder. If
  // either fails, a power cut could lose the journal, so no record may count as synced.
  for (const FsCall call : {FsCall::DataSync, FsCall::SyncFolder}) {
    fs::remove_all(home.Journals());
    test::FaultyFileSystem files;
    files.Faults = {{call, test::On::Any, 1, EIO}};
    TJournal journal(imagePath, BaseFor(image), &files);
    EXPECT_TRUE(journal.Append(0, Bytes(32, 1)));
    EXPECT_EQ(journal.Flush(), EIO);
    EXPECT_EQ(journal.Fault(), TJournalFault::Sync);
    EXPECT_EQ(journal.SyncedRecords(), 0u);
    EXPECT_FALSE(journal.Append(32, Bytes(32, 2)));
    EXPECT_NE(journal.FailureText().find(SystemErrorText(EIO)), std::string::npos);
  }
}

TEST_F(JournalTest, OneSyncServesManyRecords) {
  test::FaultyFileSystem files;
  TJournal journal(imagePath, BaseFor(image), &files);
  // Offsets grow in steps of 32 up to 499 * 32 = 15968, below 0x7000 = 28672, so the modulo does
  // not come into play and every edit lies in the image.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(journal.Append(i * 32 % 0x7000, Bytes(32, uint8_t(i))));
  EXPECT_EQ(journal.Flush(), 0);
  EXPECT_EQ(journal.SyncedRecords(), 500u);
  // Appends take far less than the group window, so few syncs happen: never one per record.
  EXPECT_LE(files.Count(FsCall::DataSync), 3);
  EXPECT_EQ(files.Count(FsCall::SyncFolder), 1);
}

TEST_F(JournalTest, RecordsBecomeDurableWithoutBeingAsked) {
  test::FaultyFileSystem files;
  TJournal journal(imagePath, BaseFor(image), &files);
  ASSERT_TRUE(journal.Append(64, Bytes(32, 9)));
  const auto start = std::chrono::steady_clock::now();
  // No Flush here, since that would force the sync the test waits for. The loop looks every 5 ms
  // and ends as soon as the count rises; after 5 s it gives up and the check below fails.
  while (journal.SyncedRecords() < 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(journal.SyncedRecords(), 1u);
  EXPECT_GE(files.Count(FsCall::DataSync), 1);
}

TEST_F(JournalTest, AnEditOutsideTheImageIsRefused) {
  struct Case {
    int64_t offset;
    size_t length;
  };
  // The third case starts 3 bytes before the end and needs 4, one too many: 32765 + 4 = 32769
  // against 32768. With INT64_MAX the sum of offset and length would overflow, so a bounds check
  // that adds them would go wrong.
  const Case cases[] = {{-1, 1}, {int64_t(image.size()), 1}, {int64_t(image.size()) - 3, 4}, {INT64_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    TJournal journal(imagePath, BaseFor(image));
    EXPECT_FALSE(journal.Append(c.offset, Bytes(c.length, 1)));
    EXPECT_EQ(journal.Fault(), TJournalFault::OutOfImage);
  }
  Bytes bytes = image;
  // The first record fits and the second runs one byte past the end. Both have to be judged before
  // a byte is written, or a refusal would leave the image half recovered.
  EXPECT_FALSE(ApplyRecords({{0, Bytes(4, 1)}, {int64_t(image.size()) - 1, Bytes(2, 1)}}, bytes));
  EXPECT_EQ(bytes, image);  // nothing applied
  // -1 says that the records do not fit; 0 is a real answer, for edits that change nothing.
  EXPECT_EQ(BytesChangedBy({{int64_t(image.size()), Bytes(1, 1)}}, image), -1);
}

// A view hashes its file's bytes only once it is about to change them: the
// journal of a base without its hash takes no record until it is told it,
// and then names the file as one made with the hash would.
TEST_F(JournalTest, ABaseIsHashedBeforeItsFirstRecord) {
  struct stat st {};
  st.st_size = off_t(image.size());
  st.st_mtim = {1700000000, 123456789};
  const TFileFingerprint unhashed = FingerprintOf(st, {0, 0});
  ASSERT_FALSE(unhashed.HashKnown);
  {
    TJournal early(imagePath, unhashed);
    EXPECT_FALSE(early.Append(0, Bytes(1, 1)));
    // The refusal for an unknown hash shares the fault of an edit outside the image.
    EXPECT_EQ(early.Fault(), TJournalFault::OutOfImage);
  }
  EXPECT_EQ(ReadJournalFor(imagePath).Status, TJournalStatus::None);

  {
    TJournal journal(imagePath, unhashed);
    // Has to come before the first Append, since the header that Append writes carries the base.
    journal.KnowBaseHash(BaseFor(image).Hash);
    ASSERT_TRUE(journal.Append(5, Bytes(3, 9)));
    ASSERT_EQ(journal.Flush(), 0);
  }
  const TJournalRead read = ReadJournalFor(imagePath);
  EXPECT_EQ(read.Status, TJournalStatus::Ok);
  EXPECT_TRUE(read.Base.Matches(BaseFor(image)));
  ASSERT_EQ(read.Records.size(), 1u);

  // Rebased onto a save whose hash is not worked out yet, it waits again.
  TJournal journal(imagePath, BaseFor(image));
  journal.Rebase(unhashed);
  EXPECT_FALSE(journal.Append(5, Bytes(3, 9)));
}

TEST_F(JournalTest, DiscardAndRebaseRemoveTheJournal) {
  TJournal journal(imagePath, BaseFor(image));
  ASSERT_TRUE(journal.Append(0, Bytes(8, 1)));
  // No Flush is needed for this: Append creates the file itself, and just the record may still
  // wait for the writer.
  ASSERT_TRUE(fs::exists(JournalFile()));
  EXPECT_EQ(journal.Discard(), 0);
  EXPECT_FALSE(fs::exists(JournalFile()));
  EXPECT_TRUE(journal.FilePath().empty());

  // After a save the next edit starts a journal against the saved bytes.
  ASSERT_TRUE(journal.Append(8, Bytes(8, 2)));
  Bytes saved = image;
  std::fill(saved.begin() + 8, saved.begin() + 16, 2);
  journal.Rebase(BaseFor(saved));
  EXPECT_FALSE(fs::exists(JournalFile()));
  ASSERT_TRUE(journal.Append(16, Bytes(8, 3)));
  ASSERT_EQ(journal.Flush(), 0);
  const TJournalRead read = ReadJournalFor(imagePath);
  // InUse because `journal` still holds the lock; base and records are read all the same, which
  // shows that the edits from before Rebase are gone.
  ASSERT_EQ(read.Status, TJournalStatus::InUse);
  EXPECT_TRUE(read.Base.Matches(BaseFor(saved)));
  ASSERT_EQ(read.Records.size(), 1u);
  EXPECT_EQ(read.Records[0].Offset, 16);
}

TEST_F(JournalTest, RebaseForgetsAFailure) {
  test::FaultyFileSystem files;
  // Write 1, the header, goes through, so Append succeeds and the record's write fails. After
  // Rebase the new journal's writes are past the second, so the fault does not strike again.
  files.Faults = {{FsCall::Write, test::On::Any, 2, EIO}};
  TJournal journal(imagePath, BaseFor(image), &files);
  EXPECT_TRUE(journal.Append(0, Bytes(8, 1)));
  EXPECT_EQ(journal.Flush(), EIO);
  EXPECT_EQ(journal.Fault(), TJournalFault::Write);
  journal.Rebase(BaseFor(image));
  EXPECT_EQ(journal.Fault(), TJournalFault::None);
  EXPECT_TRUE(journal.FailureText().empty());
  EXPECT_TRUE(journal.Append(0, Bytes(8, 1)));
}

TEST_F(JournalTest, AHeldJournalIsNotTakenOverAndAStaleOneIsKeptAside) {
  TJournal first(imagePath, BaseFor(image));
  ASSERT_TRUE(first.Append(0, Bytes(8, 1)));
  // A second view of the same file, in this or another running program.
  TJournal second(imagePath, BaseFor(image));
  EXPECT_FALSE(second.Append(8, Bytes(8, 2)));
  EXPECT_EQ(second.Fault(), TJournalFault::InUse);
  EXPECT_EQ(ReadJournalFor(imagePath).Status, TJournalStatus::InUse);
  // Moving and removing respect the lock as well: a held journal gives EWOULDBLOCK and stays where
  // it is.
  EXPECT_EQ(MoveJournalAside(imagePath), EWOULDBLOCK);
  EXPECT_EQ(RemoveJournal(imagePath, true), EWOULDBLOCK);
  EXPECT_TRUE(fs::exists(JournalFile()));
  // Brings the queued record to disk, so that `held` and the copy made below have the same bytes.
  first.Flush();
  const Bytes held = FileBytes(JournalFile());

  // The first one's program ended without removing it; a new view of the file
  // that was not asked to recover keeps the old journal aside.
  std::string stale = JournalFile() + ".kept";
  // The copy is a new file that no one has locked. Discard then removes the original and the
  // rename puts the copy in its place, which leaves what a crash would: a journal with no owner.
  fs::copy_file(JournalFile(), stale);
  first.Discard();
  fs::rename(stale, JournalFile());
  TJournal third(imagePath, BaseFor(image));
  ASSERT_TRUE(third.Append(16, Bytes(8, 3)));
  EXPECT_EQ(FileBytes(AsideFile()), held);
  third.Flush();
  EXPECT_EQ(ReadJournalFor(imagePath).Records.size(), 1u);
}

TEST_F(JournalTest, MoveAsideKeepsOneCopyAndRemoveTakesBoth) {
  Written({{0, Bytes(4, 1)}});
  ASSERT_EQ(MoveJournalAside(imagePath), 0);
  EXPECT_FALSE(fs::exists(JournalFile()));
  EXPECT_EQ(ReadJournal(AsideFile()).Records.size(), 1u);
  Written({{0, Bytes(4, 2)}, {4, Bytes(4, 2)}});
  ASSERT_EQ(MoveJournalAside(imagePath), 0);
  const TJournalRead aside = ReadJournal(AsideFile());
  EXPECT_EQ(aside.Records.size(), 2u);  // the newer copy replaced the older
  EXPECT_EQ(test::Entries(home.Journals()).size(), 1u);
  EXPECT_EQ(MoveJournalAside(imagePath), ENOENT);

  Written({{0, Bytes(4, 3)}});
  EXPECT_EQ(RemoveJournal(imagePath, false), 0);
  EXPECT_TRUE(fs::exists(AsideFile()));
  Written({{0, Bytes(4, 3)}});
  EXPECT_EQ(RemoveJournal(imagePath, true), 0);
  EXPECT_TRUE(test::Entries(home.Journals()).empty());
  EXPECT_EQ(RemoveJournal(imagePath, true), ENOENT);
}

TEST_F(JournalTest, JournalsAreNamedByTheAbsolutePath) {
  EXPECT_EQ(JournalNameFor("/a/game.gb").size(), 16 + kJournalSuffix.size());
  EXPECT_NE(JournalNameFor("/a/game.gb"), JournalNameFor("/a/game.gbc"));
  EXPECT_NE(JournalNameFor("/a/game.gb"), JournalNameFor("/b/game.gb"));
  const fs::path folder = fs::current_path();
  // Relative names depend on the current folder of the whole process, so the old one is put back
  // for the tests that follow.
  fs::current_path(home.Dir().Path());
  EXPECT_EQ(AbsoluteImagePath("game.gb"), imagePath);
  EXPECT_EQ(AbsoluteImagePath("././/game.gb"), imagePath);
  fs::current_path(folder);
  // A /./ can be dropped, but /x/.. cannot: if /x is a link to /data/roms, /x/../y.gb means
  // /data/y.gb and not /y.gb.
  EXPECT_EQ(AbsoluteImagePath("/x/../y.gb"), "/x/../y.gb");  // a link stays a link
}

}  // namespace
}  // namespace vorbelle
