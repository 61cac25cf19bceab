// The differences from the file, kept per block from the writes alone, against
// a comparison of the whole image after every write.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "view/change_marks.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

// What a comparison of the whole image says.
struct Reference {
  const Bytes& file;
  const Bytes& now;

  int64_t Differing() const {
    int64_t n = 0;
    for (size_t i = 0; i < now.size(); ++i) n += now[i] != file[i];
    return n;
  }
  std::optional<int64_t> Next(int64_t from) const {
    for (int64_t i = std::max<int64_t>(from, 0); i < int64_t(now.size()); ++i)
      if (now[size_t(i)] != file[size_t(i)]) return i;
    return std::nullopt;
  }
  std::optional<int64_t> Previous(int64_t before, int64_t least) const {
    for (int64_t i = std::min<int64_t>(before, int64_t(now.size())) - 1; i >= std::max<int64_t>(least, 0); --i)
      if (now[size_t(i)] != file[size_t(i)]) return i;
    return std::nullopt;
  }
  bool Differs(int64_t begin, int64_t end) const {
    for (int64_t i = std::max<int64_t>(begin, 0); i < std::min<int64_t>(end, int64_t(now.size())); ++i)
      if (now[size_t(i)] != file[size_t(i)]) return true;
    return false;
  }
};

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (uint8_t& x : b) x = uint8_t(random());
  return b;
}

// Every answer agrees with the whole comparison, at the places that matter
// (block edges, the ends) and at some others.
void ExpectAgrees(const TChangeMarks& marks, const Bytes& file, const Bytes& now) {
  const Reference ref{file, now};
  ASSERT_EQ(marks.DifferingBytes(), ref.Differing());
  const int64_t size = int64_t(now.size());
  std::vector<int64_t> points = {-5, 0, 1, size - 1, size, size + 3};
  for (int64_t b = 0; b <= size; b += TChangeMarks::BlockSize)
    for (int64_t d : {-1, 0, 1}) points.push_back(b + d);
  for (int64_t i = 0; i < size; i += 37) points.push_back(i);
  for (int64_t p : points) {
    SCOPED_TRACE(p);
    EXPECT_EQ(marks.NextDifference(now, p), ref.Next(p));
    EXPECT_EQ(marks.PreviousDifference(now, p), ref.Previous(p, 0));
    EXPECT_EQ(marks.PreviousDifference(now, p, p / 2), ref.Previous(p, p / 2));
    EXPECT_EQ(marks.Differs(now, p, p + 32), ref.Differs(p, p + 32));
    EXPECT_EQ(marks.Differs(now, p - 300, p), ref.Differs(p - 300, p));
  }
}

TEST(ChangeMarks, EachWriteIsCountedWhereItReached) {
  struct Write {
    int64_t begin, end;
    enum { Random, Back, Same } bytes;
  };
  struct Case {
    const char* name;
    size_t size;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"nothing written", 1000, {}},
      {"one byte", 1000, {{300, 301, Write::Random}}},
      {"across a block edge", 1000, {{250, 262, Write::Random}}},
      {"the whole image", 1000, {{0, 1000, Write::Random}}},
      {"the last, short block", 1000, {{990, 1000, Write::Random}}},
      {"written back to the file's bytes", 1000, {{100, 700, Write::Random}, {300, 400, Write::Back}}},
      {"all back", 1000, {{100, 700, Write::Random}, {0, 1000, Write::Back}}},
      {"the same bytes again", 1000, {{10, 20, Write::Random}, {0, 1000, Write::Same}}},
      {"ranges past either end", 1000, {{-40, 10, Write::Random}, {995, 1200, Write::Random}}},
      {"an image of one block", 256, {{0, 256, Write::Random}, {128, 130, Write::Back}}},
      {"an empty image", 0, {{0, 10, Write::Random}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = Random(c.size, 7);
    Bytes now = file;
    TChangeMarks marks;
    ASSERT_TRUE(marks.Reset(now));
    uint32_t seed = 100;
    for (const Write& w : c.writes) {
      const int64_t b = std::max<int64_t>(w.begin, 0), e = std::min<int64_t>(w.end, int64_t(c.size));
      const Bytes fresh = Random(c.size, seed++);
      for (int64_t i = b; i < e; ++i)
        now[size_t(i)] = w.bytes == Write::Random ? fresh[size_t(i)]
                         : w.bytes == Write::Back ? file[size_t(i)]
                                                  : now[size_t(i)];
      marks.Written(now, w.begin, w.end);
      ExpectAgrees(marks, file, now);
    }
    ExpectAgrees(marks, file, now);
  }
}

// A byte changed and not announced is not seen: the counts come from the
// writes, not from a comparison of the whole image at every question.
TEST(ChangeMarks, OnlyAnnouncedWritesCount) {
  const Bytes file = Random(2000, 3);
  Bytes now = file;
  TChangeMarks marks;
  ASSERT_TRUE(marks.Reset(now));
  now[1500] ^= 1;
  EXPECT_EQ(marks.DifferingBytes(), 0);
  EXPECT_EQ(marks.NextDifference(now, 0), std::nullopt);
  marks.Written(now, 1500, 1501);
  EXPECT_EQ(marks.DifferingBytes(), 1);
  EXPECT_EQ(marks.NextDifference(now, 0), 1500);
}

TEST(ChangeMarks, AResetTakesTheBytesAsTheFile) {
  const Bytes file = Random(3000, 5);
  Bytes now = file;
  TChangeMarks marks;
  ASSERT_TRUE(marks.Reset(now));
  for (int64_t i = 0; i < 3000; i += 3) now[size_t(i)] ^= 0x5A;
  marks.Written(now, 0, 3000);
  ASSERT_EQ(marks.DifferingBytes(), 1000);
  ASSERT_TRUE(marks.Reset(now));  // saved
  EXPECT_EQ(marks.DifferingBytes(), 0);
  EXPECT_EQ(marks.NextDifference(now, 0), std::nullopt);
  EXPECT_EQ(Bytes(marks.Baseline().begin(), marks.Baseline().end()), now);
  // A file of another size (read again) is taken whole too.
  const Bytes longer = Random(5000, 6);
  ASSERT_TRUE(marks.Reset(longer));
  EXPECT_EQ(marks.Size(), 5000);
  Bytes edited = longer;
  edited[4999] ^= 1;
  marks.Written(edited, 4990, 5000);
  ExpectAgrees(marks, longer, edited);
}

// Opened, the image is its own file: no copy until the first write is about
// to be made, and from then on every answer is the whole comparison's. A save
// forgets the copy again; a write announced without Keep before it (which
// the road never does) counts nothing rather than something wrong.
TEST(ChangeMarks, TheCopyIsTakenAtTheFirstWrite) {
  const Bytes file = Random(3000, 8);
  Bytes now = file;
  TChangeMarks marks;
  marks.Forget(3000);
  EXPECT_FALSE(marks.Kept());
  EXPECT_TRUE(marks.Baseline().empty());
  EXPECT_EQ(marks.Size(), 3000);
  now[10] ^= 1;
  marks.Written(now, 10, 11);
  EXPECT_EQ(marks.DifferingBytes(), 0);
  EXPECT_FALSE(marks.Differs(now, 0, 3000));
  EXPECT_EQ(marks.NextDifference(now, 0), std::nullopt);
  EXPECT_EQ(marks.PreviousDifference(now, 3000), std::nullopt);
  now = file;

  EXPECT_FALSE(marks.Keep(Bytes(2999)));  // not the image it was told of
  EXPECT_FALSE(marks.Lost());
  ASSERT_TRUE(marks.Keep(now));
  EXPECT_TRUE(marks.Kept());
  for (int64_t i = 500; i < 2600; i += 7) now[size_t(i)] ^= 0x21;
  marks.Written(now, 500, 2600);
  ExpectAgrees(marks, file, now);
  ASSERT_TRUE(marks.Keep(now));  // a second Keep takes nothing new
  ExpectAgrees(marks, file, now);

  marks.Forget(3000);  // saved
  EXPECT_FALSE(marks.Kept());
  EXPECT_EQ(marks.DifferingBytes(), 0);
  const Bytes saved = now;
  ASSERT_TRUE(marks.Keep(now));
  now[2999] ^= 0x80;
  marks.Written(now, 2999, 3000);
  ExpectAgrees(marks, saved, now);
}

// Random writes over a larger image, each checked against the whole comparison.
TEST(ChangeMarks, RandomWritesAgreeWithAWholeComparison) {
  const size_t size = 64 * 1024 + 77;
  const Bytes file = Random(size, 11);
  Bytes now = file;
  TChangeMarks marks;
  ASSERT_TRUE(marks.Reset(now));
  std::mt19937 random(12);
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    const int64_t begin = int64_t(random() % size);
    const int64_t end = std::min<int64_t>(int64_t(size), begin + 1 + int64_t(random() % 3000));
    const bool back = random() % 3 == 0;
    for (int64_t i = begin; i < end; ++i)
      now[size_t(i)] = back ? file[size_t(i)] : (random() % 4 == 0 ? uint8_t(random()) : now[size_t(i)]);
    marks.Written(now, begin, end);
    ASSERT_EQ(marks.DifferingBytes(), (Reference{file, now}.Differing()));
  }
  ExpectAgrees(marks, file, now);
}

}  // namespace
}  // namespace vorbelle
