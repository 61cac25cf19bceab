// Pictures whose headers claim far more pixels than their files hold: each
// is refused from its header at the editor's and the batch tool's limits,
// and reading it costs next to no memory. Measured in a child process, whose
// peak resident size is reset before the read.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "picture/picture_read.h"
#include "picture/png_test_maker.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ZeroPng;

constexpr int64_t kEditorLimit = int64_t{2048} * 2048;

void Put32Little(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An RLE8 bitmap of that size whose stream ends at once: every pixel colour 0.
Bytes EmptyRleBmp(uint32_t width, uint32_t height) {
  Bytes b(14 + 40 + 1024, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32Little(b, 10, uint32_t(b.size()));
  Put32Little(b, 14, 40);
  Put32Little(b, 18, width);
  Put32Little(b, 22, height);
  b[26] = 1;
  b[28] = 8;
  b[30] = 1;  // RLE8
  b.insert(b.end(), {0, 1});
  Put32Little(b, 2, uint32_t(b.size()));
  return b;
}

long KibibytesOf(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

struct Measured {
  bool ran = false;
  PictureReadResult::Status status{};
  int64_t width = 0, height = 0;
  long growthKiB = 0;
};

// Reads the picture in a child process and reports what it gave and how much
// its peak resident size grew.
Measured ReadInChild(const Bytes& file, int64_t limit) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak becomes the present
    const long before = KibibytesOf("VmHWM:");
    const PictureReadResult r = ReadPicture(file, {}, limit);
    Measured m{true, r.status, r.Width, r.Height, KibibytesOf("VmHWM:") - before};
    const bool written = ::write(pipeFds[1], &m, sizeof m) == ssize_t(sizeof m);
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeFds[1]);
  Measured m;
  const bool read = ::read(pipeFds[0], &m, sizeof m) == ssize_t(sizeof m);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return m;
}

TEST(PictureBombs, AreRefusedFromTheirHeadersWithoutTheirMemory) {
  using Status = PictureReadResult::Status;
  const struct Case {
    const char* name;
    Bytes file;
    int64_t width, height;
    Status editor, tool;  // at the editor's and the batch tool's limit
  } cases[] = {
      {"1-bit PNG 40000 x 25000", ZeroPng(40000, 25000, 1, 0), 40000, 25000, Status::TooLarge, Status::TooLarge},
      {"8-bit grey PNG 11000 x 11000", ZeroPng(11000, 11000, 8, 0), 11000, 11000, Status::TooLarge,
       Status::TooLarge},
      {"paletted PNG 16000 x 16000", ZeroPng(16000, 16000, 8, 3), 16000, 16000, Status::TooLarge,
       Status::TooLarge},
      {"RLE8 bitmap 11000 x 11000", EmptyRleBmp(11000, 11000), 11000, 11000, Status::TooLarge,
       Status::TooLarge},
      // At the tool's limit exactly: read, in the memory of its indexes.
      {"1-bit PNG 4096 x 8192", ZeroPng(4096, 8192, 1, 0), 4096, 8192, Status::TooLarge, Status::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.file.size(), 300u * 1024);  // they are small
    for (const auto& [limit, expected] : {std::pair{kEditorLimit, c.editor}, {LargestPicturePixels, c.tool}}) {
      SCOPED_TRACE(limit);
      const Measured m = ReadInChild(c.file, limit);
      ASSERT_TRUE(m.ran);
      EXPECT_EQ(m.status, expected);
      if (expected == Status::TooLarge) {
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
      }
      EXPECT_LT(m.growthKiB, 64 * 1024) << "KiB of peak resident growth";
    }
  }
}

}  // namespace
}  // namespace vorbelle
