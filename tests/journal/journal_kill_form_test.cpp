// The real program, painting tiles, is killed with SIGKILL at random moments;
// opening its image again brings back every edit it made more than a second
// before the kill, in order, and nothing else, and the file on disk is as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "codec/codec_test_support.h"
#include "codec/encode.h"
#include "journal/edit_child_protocol.h"
#include "shell/main_form.h"
#include "support/ui_fixture.h"
#include "view/child_form.h"

namespace vorbelle {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t kImageSize = 0x8000;  // a Game Boy image: 2 bits per pixel
constexpr int kAtOnce = 10;            // children killed side by side
constexpr int64_t kSecond = 1000000000;

int64_t Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * kSecond + t.tv_nsec;
}

// One child: its folder, its image and state folder, and what it told.
struct ChildRun {
  uint32_t seed = 0;
  int64_t killAfterNs = 0;  // after it was ready
  std::unique_ptr<test::TempDir> folder, stateFolder;
  fs::path image, state;
  pid_t pid = -1;
  int pipe = -1;
  std::optional<test::EditChildReport> ready;
  std::vector<int64_t> editedAt;  // edit i done at
  int64_t killedAt = 0;
  std::vector<uint8_t> partial;  // a report not yet whole
};

void Start(ChildRun& run, const Bytes& image) {
  run.folder = std::make_unique<test::TempDir>();
  run.stateFolder = std::make_unique<test::TempDir>();
  run.image = run.folder->Write("painted.gb", image);
  run.state = run.stateFolder->Path();
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const std::string seed = std::to_string(run.seed), fd = std::to_string(fds[1]);
  run.pid = ::fork();
  ASSERT_GE(run.pid, 0);
  if (run.pid == 0) {
    ::fcntl(fds[1], F_SETFD, 0);  // kept across exec
    ::setenv("XDG_STATE_HOME", run.state.c_str(), 1);
    // Its messages are Qt's about the offscreen screen; what matters comes through the pipe.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    ::execl(VORBELLE_EDIT_CHILD, VORBELLE_EDIT_CHILD, run.image.c_str(), seed.c_str(), fd.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  run.pipe = fds[0];
}

// Takes what the child wrote; false at its end.
bool Take(ChildRun& run) {
  uint8_t buffer[4096];
  const ssize_t n = ::read(run.pipe, buffer, sizeof buffer);
  if (n <= 0) return false;
  run.partial.insert(run.partial.end(), buffer, buffer + n);
  while (run.partial.size() >= sizeof(test::EditChildReport)) {
    test::EditChildReport r;
    std::memcpy(&r, run.partial.data(), sizeof r);
    run.partial.erase(run.partial.begin(), run.partial.begin() + sizeof r);
    if (r.What == test::EditChildReport::Ready)
      run.ready = r;
    else
      run.editedAt.push_back(r.AtNs);
  }
  return true;
}

// Runs the children until each is killed at its moment, and reaped.
void KillEach(std::vector<ChildRun>& runs) {
  const int64_t giveUp = Now() + 60 * kSecond;
  for (;;) {
    std::vector<pollfd> polls;
    for (ChildRun& r : runs)
      if (r.pipe >= 0) polls.push_back({r.pipe, POLLIN, 0});
    if (polls.empty()) return;
    ::poll(polls.data(), nfds_t(polls.size()), 5);
    for (ChildRun& r : runs) {
      if (r.pipe < 0) continue;
      pollfd p{r.pipe, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && !Take(r)) {  // the child ended: drained
        ::close(r.pipe);
        r.pipe = -1;
        continue;
      }
      if (r.killedAt == 0 && ((r.ready && Now() >= r.ready->AtNs + r.killAfterNs) || Now() > giveUp)) {
        r.killedAt = Now();
        ::kill(r.pid, SIGKILL);
        int status = 0;
        ::waitpid(r.pid, &status, 0);
      }
    }
  }
}

// The image after the first k edits of a run, reckoned here from the edits
// themselves: each paints one pixel of a tile, which is then encoded whole.
class Reckoner {
 public:
  Reckoner(const Bytes& image, const test::EditChildReport& page, uint32_t seed)
      : bytes_(image), page_(page), seed_(seed) {}
  const Bytes& After(uint32_t k) {
    for (; done_ < k; ++done_) {
      const test::ChildEdit e = test::ChildEditOf(seed_, done_);
      const int64_t o = page_.PageOffset + int64_t(e.Row) * page_.BytesPerRow +
                        int64_t(e.Col) * page_.BytesPerTile;
      TTileBitmap tile = test::MakeTileBitmap(1, 1, tfGameBoy);
      test::DecodeCell(bytes_.data() + o, tile, 0, 0);
      SetPixel(tile, e.X, e.Y, e.Colour);
      SetEncodeFormat(tile, tfGameBoy);
      tile.EncodeCols = tile.EncodeRows = 1;
      EncodeTiles(tile, bytes_.data() + o);
    }
    return bytes_;
  }

 private:
  Bytes bytes_;
  test::EditChildReport page_;
  uint32_t seed_;
  uint32_t done_ = 0;
};

class JournalKill : public test::FormsTest {
 protected:
  // Opens the image as a user would after the kill, answering the question
  // with Yes, and checks what comes back.
  // Returns whether any edit had to come back (made more than a second before the kill).
  bool CheckRecovery(ChildRun& run, const Bytes& original) {
    SCOPED_TRACE(testing::Message() << "seed " << run.seed << ", killed " << (run.killedAt - run.ready->AtNs) / 1000000
                                    << " ms after it was ready, " << run.editedAt.size() << " edits told");
    EXPECT_EQ(test::ReadFileBytes(run.image), original) << "the file on disk was written";
    // No debris: the image alone in its folder; the state folder holds whole journals only.
    EXPECT_EQ(std::distance(fs::directory_iterator(run.image.parent_path()), fs::directory_iterator()), 1);
    if (fs::exists(run.state / "vorbelle"))
      for (const auto& entry : fs::directory_iterator(run.state / "vorbelle"))
        EXPECT_EQ(entry.path().extension(), ".journal") << entry.path();

    const uint32_t told = uint32_t(run.editedAt.size());
    uint32_t older = 0;  // edits made more than a second before the kill
    while (older < told && run.editedAt[older] < run.killedAt - kSecond) ++older;
    ::setenv("XDG_STATE_HOME", run.state.c_str(), 1);
    test::Scripted().Messages.clear();
    test::Scripted().MessageAnswers = {IDYES};
    TChildForm* view = OpenPath(QString::fromStdString(run.image.string()));
    EXPECT_NE(view, nullptr);
    if (!view) return false;
    const Bytes back = test::RomBytes(view);
    // Some k edits, all the older ones among them, and perhaps the one the
    // kill came in the middle of telling.
    Reckoner reckoned(original, *run.ready, run.seed);
    std::optional<uint32_t> matched;
    for (uint32_t k = 0; k <= told + 1 && !matched; ++k)
      if (k >= older && reckoned.After(k) == back) matched = k;
    EXPECT_TRUE(matched.has_value()) << "what came back is not the image after " << older << " to "
                                     << told + 1 << " of its edits";
    EXPECT_EQ(view->Modified, back != original);
    view->Modified = false;
    view->RequestClose();
    ProcessEvents();
    return older > 0;
  }
};

TEST_F(JournalKill, EveryEditOlderThanASecondComesBackAfterAKill) {
  struct Case {
    uint32_t seed;
    int kills;
  };
  const Case cases[] = {{11, 40}, {12, 40}, {13, 40}, {14, 40}, {15, 40}};
  const Bytes original = test::RandomBytes(kImageSize, 81);
  std::mt19937 moments(7);
  std::vector<ChildRun> runs;
  for (const Case& c : cases)
    for (int k = 0; k < c.kills; ++k) {
      ChildRun run;
      run.seed = c.seed * 1000 + uint32_t(k);
      // Most kills land past the first second, where edits must come back.
      run.killAfterNs = int64_t(20 + moments() % 1800) * 1000000;
      runs.push_back(std::move(run));
    }
  int withOldEdits = 0;
  for (size_t first = 0; first < runs.size(); first += kAtOnce) {
    std::vector<ChildRun> batch;
    for (size_t i = first; i < std::min(runs.size(), first + kAtOnce); ++i) batch.push_back(std::move(runs[i]));
    for (ChildRun& r : batch) ASSERT_NO_FATAL_FAILURE(Start(r, original));
    KillEach(batch);
    for (ChildRun& r : batch) {
      ASSERT_TRUE(r.ready.has_value()) << "the child of seed " << r.seed << " never got ready";
      withOldEdits += CheckRecovery(r, original);
    }
  }
  // Most kills came late enough for some edits to have to come back.
  EXPECT_GE(withOldEdits, int(runs.size()) / 4);
}

}  // namespace
}  // namespace vorbelle
