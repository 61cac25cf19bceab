// BPS patches of a few actions worked out by hand, and hostile ones, each
// with correct CRC-32s unless the CRC-32 is the fault, refused before any
// byte is read or written out of bounds.

#include "patch/bps_patch.h"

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

// Patches are put together by BpsBuilder, given to ApplyBpsPatch, and the result or the error is
// compared with a table. A builder starts with the mark, takes the sizes and metadata, then the
// actions with their operands, and Finish adds three CRC-32s. Good patches are also read by the
// tests' own reader, so that a mistake made by hand shows up. Hostile ones keep the rest of the
// patch in order, so that the refusal points to one fault. The order of these names matters: their
// values 0 to 3 are the command bits of an action.
enum { SourceRead, TargetRead, SourceCopy, TargetCopy };

// A BPS patch put together number by number, ended with the CRC-32s of the
// files it is said to be for.
class BpsBuilder {
 public:
  // The mark is already in bytes_ through its initialiser, so the header follows it in the order
  // the format wants: source size, target size, metadata size, metadata.
  BpsBuilder(uint64_t sourceSize, uint64_t targetSize, const Bytes& metadata = {}) {
    Number(sourceSize).Number(targetSize).Number(metadata.size()).Raw(metadata);
  }
  // The mark alone, for patches whose sizes are the fault.
  static BpsBuilder Bare() { return BpsBuilder(); }
  // Writes seven bits a byte, lowest first, with 0x80 set on the last byte only. 200 gives 0x48
  // (200 & 0x7F = 72), leaves 1, which the subtraction turns into 0, and ends with 0x80.
  BpsBuilder& Number(uint64_t v) {
    for (;;) {
      const uint8_t x = v & 0x7F;
      v >>= 7;
      if (v == 0) {
        bytes_.push_back(0x80 | x);
        return *this;
      }
      bytes_.push_back(x);
      // Another byte following already says that the rest is not zero, so one is taken off;
      // readers add it back. The rest is at least 1 here and cannot wrap.
      v -= 1;
    }
  }
  // The length is stored less one above the two command bits, so it must be at least 1; 0 would
  // wrap round. SourceCopy of 3 is 2 << 2 | 2 = 10, written as 0x8A. The caller adds what the
  // action needs next: Raw bytes after TargetRead, a Move after either copy.
  BpsBuilder& Action(uint64_t command, uint64_t length) {
    return Number((length - 1) << 2 | command);
  }
  // The sign sits in bit 0 and the distance above it: 5 becomes 10, and -6 becomes 13. A move
  // counts from where the last copy of the same kind ended, and from 0 for the first.
  BpsBuilder& Move(int64_t by) {
    return Number(by < 0 ? uint64_t(-by) << 1 | 1 : uint64_t(by) << 1);
  }
  BpsBuilder& Raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // Works on a copy, so the builder itself stays unfinished. The CRC-32s go in lowest byte first.
  Bytes Finish(uint32_t sourceCrc, uint32_t targetCrc) const {
    Bytes out = bytes_;
    for (const uint32_t crc : {sourceCrc, targetCrc})
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(crc >> (8 * i)));
    // The patch's own CRC-32 covers everything before it, the other two CRC-32s included, so it
    // has to be computed after they are added.
    const uint32_t own = test::ZlibCrc32(out);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(own >> (8 * i)));
    return out;
  }
  // The files named here need not be those the actions fit; the hostile cases use that to give a
  // patch a wrong source or target CRC-32.
  Bytes Finish(const Bytes& source, const Bytes& target) const {
    return Finish(test::ZlibCrc32(source), test::ZlibCrc32(target));
  }

 private:
  BpsBuilder() = default;
  Bytes bytes_ = B("BPS1");
};

TEST(ApplyBpsPatch, GivesWhatTheActionsSayByHand) {
  const Bytes source = B("ABCDEFGH");
  const Bytes long200 = test::RandomBytes(200, 9);
  struct Case {
    const char* name;
    Bytes source;
    Bytes result;
    BpsBuilder actions;
  };
  // In the second case the source copy of 3 starts at 5, gives FGH and ends at 8; the move of -6
  // then leads to 2, giving CD. A target copy may read bytes it has just written: from "a", five
  // bytes from position 0 repeat it. In "abc", three bytes from 1 give "bcb" and end at 4, and a
  // move of -3 goes back to 1 for "bc".
  const Case cases[] = {
      {"nothing to nothing", {}, {}, BpsBuilder(0, 0)},
      {"every action, moving both ways", source, B("ABxyzFGHABxyCD"),
       BpsBuilder(8, 14)
           .Action(SourceRead, 2)
           .Action(TargetRead, 3)
           .Raw(B("xyz"))
           .Action(SourceCopy, 3)
           .Move(5)
           .Action(TargetCopy, 4)
           .Move(0)
           .Action(SourceCopy, 2)
           .Move(-6)},
      {"a copy over what it writes",
       {},
       B("aaaaaa"),
       BpsBuilder(0, 6).Action(TargetRead, 1).Raw(B("a")).Action(TargetCopy, 5).Move(0)},
      {"target copies moving on and back",
       {},
       B("abcbcbbc"),
       BpsBuilder(0, 8)
           .Action(TargetRead, 3)
           .Raw(B("abc"))
           .Action(TargetCopy, 3)
           .Move(1)
           .Action(TargetCopy, 2)
           .Move(-3)},
      {"metadata is passed over", source, source,
       BpsBuilder(8, 8, B("<xml/>")).Action(SourceRead, 8)},
      {"a length of two bytes", long200, long200, BpsBuilder(200, 200).Action(SourceRead, 200)},
      {"a shorter result", source, B("EFG"), BpsBuilder(8, 3).Action(SourceCopy, 3).Move(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes patch = c.actions.Finish(c.source, c.result);
    const PatchResult applied = ApplyBpsPatch(patch, c.source);
    ASSERT_EQ(applied.Error, PatchError::None);
    EXPECT_TRUE(applied.Bytes == c.result);
    // A second, separate reader must come to the same bytes, which guards the hand-made patches as
    // well as the program.
    const std::optional<test::BpsReading> read = test::ReadBps(patch, c.source);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Result == c.result);
  }
}

TEST(ApplyBpsPatch, RefusesHostilePatches) {
  const Bytes source = B("ABCDEFGH");
  const Bytes made = BpsBuilder(8, 8).Action(SourceRead, 8).Finish(source, source);
  // The bit is flipped after the CRC-32s are in place, so the patch no longer agrees with its own
  // CRC-32, and that has to be noticed before anything else in it is believed.
  const auto flipped = [&made](size_t at) {
    Bytes b = made;
    b[at] ^= 1;
    return b;
  };
  // Finishes a patch for the right source and a ten-byte result, two bytes longer than the source.
  // All CRC-32s then fit, and only the numbers or actions can be at fault.
  const auto ten = [&](BpsBuilder b) { return b.Finish(source, B("ABCDEFGHIJ")); };
  struct Case {
    const char* name;
    Bytes patch;
    PatchError error;
  };
  // The edges are chosen one step past what is allowed. Eleven bytes after the mark are one short
  // of three CRC-32s. A source read takes its place from the output, so after nine bytes it lies
  // outside a source of eight. A source copy of three from 6 would end at 9. With two bytes
  // written, a target copy may start at 0 or 1 but not at 2. The number 2^62 has zero command bits
  // and reads as a source read of 2^60 + 1 bytes.
  const Case cases[] = {
      {"nothing", {}, PatchError::NotAPatch},
      {"a cut mark", B("BPS"), PatchError::NotAPatch},
      {"another version", B("BPS2") + Bytes(made.begin() + 4, made.end()), PatchError::NotAPatch},
      {"an IPS patch", B("PATCHEOF"), PatchError::NotAPatch},
      {"shorter than its CRC-32s", B("BPS1") + Bytes(11, 0x80), PatchError::Damaged},
      {"a changed action", flipped(8), PatchError::PatchChecksum},
      {"a changed CRC-32 of the patch", flipped(made.size() - 1), PatchError::PatchChecksum},
      {"a changed CRC-32 of the source", flipped(made.size() - 12), PatchError::PatchChecksum},
      {"no sizes", BpsBuilder::Bare().Finish(source, source), PatchError::Damaged},
      {"sizes cut short", BpsBuilder::Bare().Number(8).Raw({0x08}).Finish(source, source),
       PatchError::Damaged},
      {"metadata past the end",
       BpsBuilder::Bare().Number(8).Number(8).Number(5).Raw(B("ab")).Finish(source, source),
       PatchError::Damaged},
      {"for a file of another size", BpsBuilder(7, 7).Action(SourceRead, 7).Finish(source, source),
       PatchError::OtherSource},
      {"for another file of the size",
       BpsBuilder(8, 8).Action(SourceRead, 8).Finish(B("ABCDEFGh"), source),
       PatchError::OtherSource},
      {"a result of another CRC-32",
       BpsBuilder(8, 8).Action(SourceRead, 8).Finish(source, B("abcdefgh")),
       PatchError::TargetChecksum},
      {"a result larger than any file",
       BpsBuilder(8, uint64_t(1) << 40).Action(SourceRead, 8).Finish(source, source),
       PatchError::TooLarge},
      {"a number of ten bytes", ten(BpsBuilder(8, 10).Raw(Bytes(9, 0x00)).Raw({0x80})),
       PatchError::Damaged},
      {"a length past the result",
       ten(BpsBuilder(8, 10).Action(TargetRead, 11).Raw(B("ABCDEFGHIJK"))), PatchError::Damaged},
      {"a huge length", ten(BpsBuilder(8, 10).Number(uint64_t(1) << 62)), PatchError::Damaged},
      // Each bad action below is followed by what fills the result, so that
      // nothing but the bad action itself can be the fault.
      {"a source read past the source",
       ten(BpsBuilder(8, 10).Action(SourceRead, 9).Action(TargetRead, 1).Raw(B("J"))),
       PatchError::Damaged},
      {"a source read after the source's end",
       ten(BpsBuilder(8, 10).Action(TargetRead, 9).Raw(B("ABCDEFGHI")).Action(SourceRead, 1)),
       PatchError::Damaged},
      {"carried bytes past the patch's end",
       BpsBuilder(8, 16).Action(TargetRead, 16).Raw(B("ABC")).Finish(source, B("ABCDEFGHIJKLMNOP")),
       PatchError::Damaged},
      {"a source copy before the start",
       ten(BpsBuilder(8, 10)
               .Action(SourceCopy, 2)
               .Move(-1)
               .Action(TargetRead, 8)
               .Raw(B("CDEFGHIJ"))),
       PatchError::Damaged},
      {"a source copy moved past the end",
       ten(BpsBuilder(8, 10)
               .Action(SourceCopy, 1)
               .Move(9)
               .Action(TargetRead, 9)
               .Raw(B("BCDEFGHIJ"))),
       PatchError::Damaged},
      {"a source copy running past the end",
       ten(BpsBuilder(8, 10).Action(SourceRead, 7).Action(SourceCopy, 3).Move(6)),
       PatchError::Damaged},
      {"a source copy without its move", ten(BpsBuilder(8, 10).Action(SourceCopy, 3)),
       PatchError::Damaged},
      {"a target copy of nothing written",
       ten(BpsBuilder(8, 10)
               .Action(TargetCopy, 1)
               .Move(0)
               .Action(TargetRead, 9)
               .Raw(B("BCDEFGHIJ"))),
       PatchError::Damaged},
      {"a target copy from where it writes",
       ten(BpsBuilder(8, 10)
               .Action(SourceRead, 2)
               .Action(TargetCopy, 1)
               .Move(2)
               .Action(TargetRead, 7)
               .Raw(B("DEFGHIJ"))),
       PatchError::Damaged},
      {"a target copy before the start",
       ten(BpsBuilder(8, 10)
               .Action(SourceRead, 2)
               .Action(TargetCopy, 1)
               .Move(-1)
               .Action(TargetRead, 7)
               .Raw(B("DEFGHIJ"))),
       PatchError::Damaged},
      {"a target copy moved by 2^62",
       ten(BpsBuilder(8, 10)
               .Action(SourceRead, 2)
               .Action(TargetCopy, 1)
               .Number(uint64_t(1) << 62)
               .Action(TargetRead, 7)
               .Raw(B("DEFGHIJ"))),
       PatchError::Damaged},
      {"actions that stop short", ten(BpsBuilder(8, 10).Action(SourceRead, 8)),
       PatchError::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchResult applied = ApplyBpsPatch(c.patch, source);
    EXPECT_EQ(applied.Error, c.error);
    // A refusal hands back no bytes, not even those that good actions before the bad one would
    // have given.
    EXPECT_TRUE(applied.Bytes.empty());
  }
}

TEST(ApplyBpsPatch, RefusesAResultLargerThanTheCallerTakes) {
  const Bytes source = test::RandomBytes(100, 4);
  const Bytes patch = BpsBuilder(100, 100).Action(SourceRead, 100).Finish(source, source);
  // The limit is inclusive: a result of 100 bytes is refused at 99 and taken at 100.
  EXPECT_EQ(ApplyBpsPatch(patch, source, 99).Error, PatchError::TooLarge);
  const PatchResult taken = ApplyBpsPatch(patch, source, 100);
  ASSERT_EQ(taken.Error, PatchError::None);
  EXPECT_TRUE(taken.Bytes == source);
}

}  // namespace
}  // namespace vorbelle
