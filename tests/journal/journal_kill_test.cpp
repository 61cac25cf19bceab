// A process that journals edits is killed at random moments: what reads back
// is always a prefix of what it appended, holds every record it had synced,
// and nothing it did not write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "image/file_test_support.h"
#include "journal/journal.h"
#include "journal/journal_files.h"
#include "journal/journal_names.h"
#include "journal/journal_read.h"
#include "journal/journal_test_support.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kImageSize = 0x40000;
constexpr uint32_t kMostRecords = 20000;  // then the child waits to be killed

struct KillCase {
  uint32_t seed;
  int kills;
  size_t longest;  // the longest record: a tile, a row of tiles, a 64 x 64-tile paste
  int syncEvery;   // the child flushes after this many records, on average
  int latestKillUs;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << "seed " << c.seed; }

const KillCase kKillCases[] = {
    {1, 40, 32, 8, 4000},
    {2, 40, 512, 20, 8000},
    {3, 40, 140000, 3, 20000},
    {4, 40, 4096, 1, 6000},
    {5, 40, 64, 200, 15000},
};

// Record i of run (seed, kill): the same in the child that writes it and in the test that checks it.
struct Edit {
  int64_t Offset;
  std::vector<uint8_t> Bytes;
};

Edit EditOf(const KillCase& c, int kill, uint32_t i) {
  std::mt19937 rng(c.seed * 1000003u + uint32_t(kill) * 7919u + i);
  const size_t length = 1 + rng() % c.longest;
  Edit e{int64_t(rng() % (kImageSize - length + 1)), Bytes(length)};
  for (size_t k = 0; k < length; k += 4) {
    const uint32_t word = rng();
    for (size_t b = 0; b < 4 && k + b < length; ++b) e.Bytes[k + b] = uint8_t(word >> (8 * b));
  }
  return e;
}

TFileFingerprint Base() {
  struct stat st {};
  st.st_size = off_t(kImageSize);
  return FingerprintOf(st, {0, 0}, Bytes(kImageSize, 0));
}

// The child: appends records until killed, and after each flush tells the
// parent how many records are durable.
[[noreturn]] void AppendUntilKilled(const KillCase& c, int kill, const std::string& imagePath, int report) {
  TJournal journal(imagePath, Base());
  std::mt19937 rng(c.seed + uint32_t(kill));
  for (uint32_t i = 0; i < kMostRecords; ++i) {
    const Edit e = EditOf(c, kill, i);
    if (!journal.Append(e.Offset, e.Bytes)) std::_Exit(3);
    if (int(rng() % uint32_t(c.syncEvery)) == 0) {
      if (journal.Flush() != 0) std::_Exit(4);
      const uint32_t durable = i + 1;
      if (::write(report, &durable, sizeof durable) != sizeof durable) std::_Exit(5);
    }
  }
  for (;;) ::pause();
}

class JournalKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(JournalKill, ReadsBackAPrefixWithEverySyncedRecord) {
  const KillCase& c = GetParam();
  test::JournalHome home;
  const std::string imagePath = (home.Dir().Path() / "game.smc").string();
  const std::string journalPath = home.Journals() + "/" + JournalNameFor(imagePath);
  std::mt19937 rng(c.seed);
  int torn = 0, withRecords = 0;
  for (int kill = 0; kill < c.kills; ++kill) {
    SCOPED_TRACE(kill);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeEnds[0]);
      AppendUntilKilled(c, kill, imagePath, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % uint32_t(c.latestKillUs)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    uint32_t durable = 0, reported = 0;
    while (::read(pipeEnds[0], &reported, sizeof reported) == ssize_t(sizeof reported)) durable = reported;
    ::close(pipeEnds[0]);

    const TJournalRead read = ReadJournalFor(imagePath);
    if (read.Status == TJournalStatus::None || read.Status == TJournalStatus::NotAJournal) {
      // Killed before its first record, or between making the file and writing its header.
      EXPECT_EQ(durable, 0u);
      if (read.Status == TJournalStatus::NotAJournal) {
        EXPECT_LT(fs::file_size(journalPath), 100u);
      }
    } else {
      ASSERT_EQ(read.Status, TJournalStatus::Ok);
      EXPECT_NE(read.Tail, TJournalTail::Broken);
      EXPECT_GE(read.Records.size(), durable);
      for (uint32_t i = 0; i < read.Records.size(); ++i) {
        const Edit e = EditOf(c, kill, i);
        ASSERT_EQ(read.Records[i].Offset, e.Offset) << "record " << i;
        ASSERT_EQ(read.Records[i].Bytes, e.Bytes) << "record " << i;
      }
      torn += read.Tail == TJournalTail::Torn;
      withRecords += !read.Records.empty();
    }
    // Nothing but the journal is left in the folder.
    if (fs::exists(home.Journals())) {
      for (const std::string& name : test::Entries(home.Journals()))
        EXPECT_EQ(home.Journals() + "/" + name, journalPath);
    }
    fs::remove(journalPath);
  }
  // The kills landed while records were being written, not all before or after.
  EXPECT_GT(withRecords, 0);
  RecordProperty("torn", torn);
}

INSTANTIATE_TEST_SUITE_P(Seeds, JournalKill, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

}  // namespace
}  // namespace vorbelle
