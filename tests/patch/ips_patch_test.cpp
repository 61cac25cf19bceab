// IPS patches of a few bytes worked out by hand, hostile ones refused, and
// the records the writer chooses.

#include "patch/ips_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/patch_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

using test::B;
using test::operator+;

// Patches written out byte by byte go through ApplyIpsPatch, and the result or the error is
// compared with a table; then MakeIpsPatch is judged by the records it picks. The tests' own
// reader, ReadIps, confirms the good patches and lists the records of the written ones. A record
// is a three-byte offset and a two-byte length, highest byte first, then its bytes; length 0 marks
// a run, with a two-byte count and the byte to repeat. Three more bytes after EOF give a size to
// cut the result to.
TEST(ApplyIpsPatch, GivesWhatTheRecordsSayByHand) {
  // As the three bytes after EOF, this cuts the result to size 0.
  const Bytes z3 = {0, 0, 0};
  struct Case {
    const char* name;
    Bytes patch;
    Bytes original;
    Bytes result;
  };
  // In "bytes", 0 0 1 is the offset and 0 2 the length, so X and Y replace b and c. In "a run",
  // the length is 0, the count 3 and the byte Z. Records apply in order, so a later one wins where
  // two overlap. Offset 6 on a file of two bytes leaves positions 2 to 5 to be filled with zeros,
  // but a run of none does not lengthen the file at all.
  const Case cases[] = {
      {"no records", B("PATCHEOF"), B("abcd"), B("abcd")},
      {"bytes", B("PATCH") + Bytes{0, 0, 1, 0, 2} + B("XYEOF"), B("abcd"), B("aXYd")},
      {"a run", B("PATCH") + Bytes{0, 0, 0, 0, 0, 0, 3} + B("ZEOF"), B("abcd"), B("ZZZd")},
      {"a later record over an earlier one",
       B("PATCH") + Bytes{0, 0, 0, 0, 2} + B("xy") + Bytes{0, 0, 1, 0, 1} + B("zEOF"), B("abcd"),
       B("xzcd")},
      {"growth with a gap of zeros", B("PATCH") + Bytes{0, 0, 6, 0, 1} + B("QEOF"), B("ab"),
       B("ab") + Bytes{0, 0, 0, 0} + B("Q")},
      {"growth by a run", B("PATCH") + Bytes{0, 0, 1, 0, 0, 0, 4} + B("rEOF"), B("ab"), B("arrrr")},
      {"a run of none writes nothing", B("PATCH") + Bytes{0, 0, 9, 0, 0, 0, 0} + B("rEOF"), B("ab"),
       B("ab")},
      {"a run of none past the end of nothing",
       B("PATCH") + Bytes{0, 0, 9, 0, 0, 0, 0} + B("rEOF"),
       {},
       {}},
      {"cut to a size", B("PATCHEOF") + Bytes{0, 0, 2}, B("abcd"), B("ab")},
      {"cut to its own size", B("PATCHEOF") + Bytes{0, 0, 4}, B("abcd"), B("abcd")},
      {"cut to nothing after a record",
       B("PATCH") + Bytes{0, 0, 0, 0, 1} + B("xEOF") + z3,
       B("abcd"),
       {}},
      {"a record, then the cut", B("PATCH") + Bytes{0, 0, 0, 0, 1} + B("xEOF") + Bytes{0, 0, 3},
       B("abcd"), B("xbc")},
      {"the highest offset", B("PATCH") + Bytes{0xFF, 0xFF, 0xFF, 0, 1} + B("!EOF"), B("ab"),
       [] {
         // A byte at offset 0xFFFFFF makes the file 0x1000000 bytes long: the two original bytes,
         // zeros, and the new byte at the end.
         Bytes r(0x1000000, 0);
         r[0] = 'a';
         r[1] = 'b';
         r.back() = '!';
         return r;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchResult applied = ApplyIpsPatch(c.patch, c.original);
    ASSERT_EQ(applied.Error, PatchError::None);
    EXPECT_TRUE(applied.Bytes == c.result);
    // The tests' own applier reads them alike.
    const std::optional<test::IpsReading> read = test::ReadIps(c.patch, c.original);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Result == c.result);
  }
}

TEST(ApplyIpsPatch, RefusesHostilePatches) {
  const Bytes head = B("PATCH");
  struct Case {
    const char* name;
    Bytes patch;
    PatchError error;
  };
  // After the mark, "PATCHED" and "EOF" leave EDEOF, which reads as offset 0x454445 and length
  // 0x4F46, or 20294 bytes that are not there. After EOF only nothing or exactly three bytes are
  // accepted, and the size they give may not exceed the result's: 5 is refused for a file of 4.
  // The record at 0x454F46 leaves six bytes behind its apparent EOF.
  const Case cases[] = {
      {"nothing", {}, PatchError::NotAPatch},
      {"a cut mark", B("PATC"), PatchError::NotAPatch},
      {"junk after the mark", B("PATCHED") + B("EOF"), PatchError::Damaged},
      {"lower case", B("patchEOF"), PatchError::NotAPatch},
      {"a BPS patch", B("BPS1") + Bytes(16, 0x80), PatchError::NotAPatch},
      {"no EOF", head, PatchError::Damaged},
      {"two bytes of an offset", head + Bytes{0, 0}, PatchError::Damaged},
      {"an offset without a length", head + Bytes{0, 0, 1}, PatchError::Damaged},
      {"half a length", head + Bytes{0, 0, 1, 0}, PatchError::Damaged},
      {"bytes cut short", head + Bytes{0, 0, 1, 0, 3} + B("ab"), PatchError::Damaged},
      {"a whole record without EOF", head + Bytes{0, 0, 1, 0, 3} + B("abc"), PatchError::Damaged},
      {"a length longer than the patch", head + Bytes{0, 0, 1, 0xFF, 0xFF} + B("abcEOF"),
       PatchError::Damaged},
      {"a run without its count", head + Bytes{0, 0, 1, 0, 0, 0}, PatchError::Damaged},
      {"a run without its byte", head + Bytes{0, 0, 1, 0, 0, 0, 5}, PatchError::Damaged},
      {"one byte after EOF", B("PATCHEOF") + Bytes{0}, PatchError::Damaged},
      {"two bytes after EOF", B("PATCHEOF") + Bytes{0, 0}, PatchError::Damaged},
      {"four bytes after EOF", B("PATCHEOF") + Bytes{0, 0, 1, 0}, PatchError::Damaged},
      {"a cut that lengthens", B("PATCHEOF") + Bytes{0, 0, 5}, PatchError::Damaged},
      // A record at the offset that spells EOF reads as the end, with its bytes left over.
      {"a record at 0x454F46", head + Bytes{0x45, 0x4F, 0x46, 0, 1} + B("xEOF"),
       PatchError::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchResult applied = ApplyIpsPatch(c.patch, B("abcd"));
    EXPECT_EQ(applied.Error, c.error);
    // No partly patched bytes come back, even where whole records stood before the fault.
    EXPECT_TRUE(applied.Bytes.empty());
  }
}

TEST(ApplyIpsPatch, RefusesARecordPastTheLargestResultTheCallerTakes) {
  // The record covers offsets 98 and 99, so the result is 100 bytes long, just over a limit of 99
  // and just within one of 100.
  const Bytes patch = B("PATCH") + Bytes{0, 0, 98, 0, 2} + B("yzEOF");
  EXPECT_EQ(ApplyIpsPatch(patch, B("abc"), 99).Error, PatchError::TooLarge);
  const PatchResult taken = ApplyIpsPatch(patch, B("abc"), 100);
  ASSERT_EQ(taken.Error, PatchError::None);
  EXPECT_EQ(taken.Bytes.size(), 100u);
  // An original already larger is no record's doing.
  EXPECT_EQ(ApplyIpsPatch(B("PATCHEOF"), Bytes(200, 1), 100).Error, PatchError::None);
}

TEST(MakeIpsPatch, ChangesAFewBytesApartShareOneRecord) {
  const Bytes original = test::RandomBytes(256, 5);
  // A new record costs five bytes for its offset and length. Carrying up to four unchanged bytes
  // along is cheaper, so all these changes belong in one record.
  for (const int gap : {1, 2, 4}) {
    SCOPED_TRACE(gap);
    Bytes modified = original;
    // Changes stand gap + 1 apart, and XOR with a value other than zero makes each byte differ.
    // With a gap of 4 they lie at 20, 25 and so on to 65.
    for (int i = 0; i < 10; ++i) modified[size_t(20 + i * (gap + 1))] ^= 0x5A;
    const PatchResult made = MakeIpsPatch(original, modified);
    ASSERT_EQ(made.Error, PatchError::None);
    const std::optional<test::IpsReading> read = test::ReadIps(made.Bytes, original);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Result == modified);
    ASSERT_EQ(read->Records.size(), 1u);
    EXPECT_EQ(read->Records[0].Offset, 20u);
    // From the first change to the last, both included: 9 * 5 + 1 = 46 bytes for a gap of 4.
    EXPECT_EQ(read->Records[0].Length, uint32_t(9 * (gap + 1) + 1));
  }
}

TEST(MakeIpsPatch, WritesARunRecordOnlyWhereItIsShorter) {
  // A run record takes 8 bytes, and splitting a byte record in two costs 5 more.
  struct Case {
    const char* name;
    size_t before;  // changed bytes before the run
    size_t run;
    size_t after;
    bool runRecord;
  };
  // Each pair stands on either side of a tie, and a tie goes to plain bytes. Alone, 3 bytes cost 5
  // + 3 = 8, the same as a run record; 4 cost 9. With 6 bytes on one side, a run of 8 costs 19
  // either way. With 6 on both sides, 13 cost 5 + 25 = 30 as one record and 11 + 8 + 11 = 30
  // split, while 14 cost 31 against 30.
  const Case cases[] = {
      {"alone, 3 bytes", 0, 3, 0, false},    {"alone, 4 bytes", 0, 4, 0, true},
      {"leading, 8 bytes", 0, 8, 6, false},  {"leading, 9 bytes", 0, 9, 6, true},
      {"trailing, 8 bytes", 6, 8, 0, false}, {"trailing, 9 bytes", 6, 9, 0, true},
      {"inside, 13 bytes", 6, 13, 6, false}, {"inside, 14 bytes", 6, 14, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No byte written below is 0xFF, so each one counts as a change.
    const Bytes original(64, 0xFF);
    Bytes modified = original;
    size_t at = 10;
    // Starting at 1 keeps these bytes different from each other and from the zeros, so they
    // neither form a run nor lengthen the one that follows.
    for (size_t i = 0; i < c.before; ++i) modified[at++] = uint8_t(i + 1);
    for (size_t i = 0; i < c.run; ++i) modified[at++] = 0x00;
    for (size_t i = 0; i < c.after; ++i) modified[at++] = uint8_t(i + 0x20);
    const PatchResult made = MakeIpsPatch(original, modified);
    ASSERT_EQ(made.Error, PatchError::None);
    const std::optional<test::IpsReading> read = test::ReadIps(made.Bytes, original);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Result == modified);
    bool anyRun = false;
    for (const test::IpsRecordSeen& r : read->Records) anyRun |= r.Run;
    EXPECT_EQ(anyRun, c.runRecord);
  }
}

}  // namespace
}  // namespace vorbelle
