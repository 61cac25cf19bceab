// Patches of both kinds over a table of differences: each written, applied
// by the program and by the tests' own appliers, gives the modified file
// byte for byte; IPS refuses what its 24-bit numbers cannot say.

#include "patch/patch_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "patch/ips_patch.h"
#include "patch/patch_test_support.h"
#include "support/temp_dir.h"

namespace vorbelle {
namespace {

using Bytes = std::vector<uint8_t>;

// A table of differences describes how a modified file is made from random bytes and what its
// patches must show. Modified carries out the edits, and the round-trip test writes an IPS and a
// BPS patch for each row, applies them with the program and with the tests' own readers, and looks
// into the patches themselves. Other tests cover how a patch's kind is told and the refusal of a
// BPS patch for another file. This offset is the one whose three bytes spell EOF, so an IPS record
// starting here would read as the end.
constexpr int64_t kEofOffset = 0x454F46;
// The first offset that 24 bits cannot hold; 0xFFFFFF is the highest an IPS record can name.
constexpr int64_t kMiB16 = 0x1000000;

// Written over the modified copy: `count` bytes from `at`, `step` apart.
struct Edit {
  // Flip inverts the byte and so is sure to change it; Random, Fill and Tile can happen to write
  // the value already there.
  enum Kind { Flip, Random, Fill, Tile } kind;
  int64_t at;
  int64_t count;
  uint8_t value = 0;  // Fill: the byte
  // Distance between the bytes written: 1 for neighbours, 2 for every other byte.
  int64_t step = 1;
};

// What a difference has beyond its edits, and what its patches must show.
struct Also {
  // Below zero the size is left as the edits made it; 0 is a real size and empties the file.
  int64_t resizeTo = -1;  // the modified copy's size after the edits (zeros when longer)
  // Concerns IPS only. The BPS patch of the same row must still be made and applied.
  PatchError ipsError = PatchError::None;
  int64_t runBytes = 0;     // a long run of one byte: both kinds say it in far fewer bytes
  bool eofEdge = false;     // an IPS record would start at the EOF offset without the shift
  int64_t repeatBytes = 0;  // a long repeat of a tile: BPS says it in far fewer bytes
};

struct Difference {
  const char* name;
  int64_t originalSize;
  std::vector<Edit> edits;
  Also also = {};
};

// Edits are carried out in order, so a later one may overwrite part of an earlier one, as the
// short runs inside changed bytes do. The noise and the tile depend on the seed alone.
Bytes Modified(const Bytes& original, const Difference& d, uint32_t seed) {
  Bytes m = original;
  const Bytes noise = test::RandomBytes(1 << 20, seed);
  const Bytes tile = test::RandomBytes(16, seed + 1);
  for (const Edit& e : d.edits) {
    // The last position the edit touches: 600 bytes from 1000 at step 2 end at 1000 + 599 * 2 =
    // 2198.
    const int64_t last = e.at + (e.count - 1) * e.step;
    // An edit reaching past the end makes the file grow, with zeros in whatever it skips. This has
    // to come before the reference into the vector is taken below.
    if (int64_t(m.size()) <= last) m.resize(size_t(last + 1), 0);
    for (int64_t i = 0; i < e.count; ++i) {
      uint8_t& b = m[size_t(e.at + i * e.step)];
      switch (e.kind) {
        case Edit::Flip:
          b = uint8_t(~b);
          break;
        case Edit::Random:
          // Edits longer than the noise start over from its beginning.
          b = noise[size_t(i) % noise.size()];
          break;
        case Edit::Fill:
          b = e.value;
          break;
        case Edit::Tile:
          b = tile[size_t(i) % tile.size()];
          break;
      }
    }
  }
  // Done last, so it sets the final size whatever the edits did: it cuts their bytes off or adds
  // zeros behind them.
  if (d.also.resizeTo >= 0) m.resize(size_t(d.also.resizeTo), 0);
  return m;
}

// The table is built at the first call and kept until the program ends, so the reference stays
// good.
const std::vector<Difference>& Differences() {
  // Expected where a changed byte lies at 0x1000000 or beyond. Growth by 0x11 bytes from 0xFFFFF0
  // puts just its last byte there, while growth by 0x10 still fits.
  const PatchError changePast = PatchError::IpsChangePastLimit;
  // A record's 16-bit length holds at most 0xFFFF bytes, so a change starting 0xFFFF before the
  // EOF offset would need its second record exactly there. The change that starts nine bytes
  // before it and ends on it is no such edge, since only a record's start is read as an offset.
  // For a cut the size itself must fit 24 bits: 0xFFFFFF does, 0x1000000 does not, though no
  // changed byte lies past the limit.
  static const std::vector<Difference> table = {
      {"none", 4096, {}},
      {"nothing to nothing", 0, {}},
      {"one byte", 4096, {{Edit::Flip, 100, 1}}},
      {"the first and the last byte", 4096, {{Edit::Flip, 0, 1}, {Edit::Flip, 4095, 1}}},
      {"every other byte", 4096, {{Edit::Flip, 1000, 600, 0, 2}}},
      {"changes four and five bytes apart",
       4096,
       {{Edit::Flip, 10, 20, 0, 5}, {Edit::Flip, 500, 20, 0, 6}}},
      {"a run of one byte", 4096, {{Edit::Fill, 1000, 2000, 0x00}}, {.runBytes = 2000}},
      {"a run of a tile", 4096, {{Edit::Tile, 512, 2048}}, {.repeatBytes = 2048}},
      {"a short run inside changed bytes",
       4096,
       {{Edit::Random, 200, 100}, {Edit::Fill, 230, 20, 0x55}, {Edit::Fill, 280, 9, 0xAA}}},
      {"a run longer than a record",
       0x30000,
       {{Edit::Fill, 0x100, 0x25000, 0x11}},
       {.runBytes = 0x25000}},
      {"changes longer than a record", 0x30000, {{Edit::Flip, 0x100, 0x25000}}},
      {"a change at 0x454F46", 0x460000, {{Edit::Flip, kEofOffset, 1}}, {.eofEdge = true}},
      {"a run from 0x454F46", 0x460000, {{Edit::Fill, kEofOffset, 100, 0xEE}}, {.eofEdge = true}},
      {"a change ending at 0x454F46", 0x460000, {{Edit::Flip, kEofOffset - 9, 10}}},
      {"a long change whose second record starts at 0x454F46",
       0x480000,
       {{Edit::Flip, kEofOffset - 0xFFFF, 0x20000}},
       {.eofEdge = true}},
      {"a long run whose second record starts at 0x454F46",
       0x480000,
       {{Edit::Fill, kEofOffset - 0xFFFF, 0x20000, 0x00}, {Edit::Flip, kEofOffset - 0x10000, 1}},
       {.runBytes = 0x20000, .eofEdge = true}},
      {"growth", 4096, {{Edit::Random, 4096, 3000}}},
      {"growth ending in zeros", 4096, {{Edit::Random, 4096, 10}, {Edit::Fill, 4106, 1000, 0}}},
      {"growth by zeros only", 4096, {}, {.resizeTo = 6000}},
      {"growth from nothing", 0, {{Edit::Random, 0, 500}}},
      {"shrinking", 4096, {}, {.resizeTo = 3000}},
      {"shrinking with changes", 4096, {{Edit::Flip, 10, 5}}, {.resizeTo = 2000}},
      {"shrinking to nothing", 4096, {}, {.resizeTo = 0}},
      {"a change at the last byte IPS reaches", kMiB16 + 0x100, {{Edit::Flip, kMiB16 - 1, 1}}},
      {"growth up to 16 MiB", kMiB16 - 0x10, {{Edit::Random, kMiB16 - 0x10, 0x10}}},
      {"shrinking to just under 16 MiB", kMiB16 + 0x100, {}, {.resizeTo = kMiB16 - 1}},
      {"a change at 16 MiB", kMiB16 + 0x100, {{Edit::Flip, kMiB16, 1}}, {.ipsError = changePast}},
      {"a change past 16 MiB",
       kMiB16 + 0x100000,
       {{Edit::Flip, 3, 1}, {Edit::Flip, kMiB16 + 0x80000, 1}},
       {.ipsError = changePast}},
      {"growth past 16 MiB",
       kMiB16 - 0x10,
       {{Edit::Random, kMiB16 - 0x10, 0x11}},
       {.ipsError = changePast}},
      {"shrinking to 16 MiB",
       kMiB16 + 0x100,
       {},
       {.resizeTo = kMiB16, .ipsError = PatchError::IpsSizePastLimit}},
  };
  return table;
}

TEST(PatchKind, FollowsTheNamesExtensionInAnyCase) {
  // What counts is the part after the last dot of the file's own name. A dot in a folder's name, a
  // name without a dot, or a longer extension gives no kind.
  const std::pair<const char*, std::optional<PatchKind>> table[] = {
      {"fix.ips", PatchKind::Ips}, {"FIX.IPS", PatchKind::Ips}, {"a/b.Ips", PatchKind::Ips},
      {"fix.bps", PatchKind::Bps}, {"x.y.BPS", PatchKind::Bps}, {"fix.ips.bak", std::nullopt},
      {"ips", std::nullopt},       {"fix.ip", std::nullopt},    {"a.ips/fix", std::nullopt},
      {"fix.bps2", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [name, kind] : table) EXPECT_EQ(PatchKindOfName(name), kind) << name;
}

TEST(PatchKind, FollowsThePatchsMark) {
  // The mark only has to stand at the start, whatever follows. It is compared in full and in its
  // own case, so a missing last character or another digit after BPS gives no kind.
  const std::pair<std::string, std::optional<PatchKind>> table[] = {
      {"PATCH", PatchKind::Ips},        {"PATCHEOF", PatchKind::Ips}, {"BPS1", PatchKind::Bps},
      {"BPS1\x80\x80", PatchKind::Bps}, {"PATC", std::nullopt},       {"BPS", std::nullopt},
      {"patch", std::nullopt},          {"BPS2", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [text, kind] : table)
    EXPECT_EQ(PatchKindOfBytes(Bytes(text.begin(), text.end())), kind) << text;
  const Bytes original = test::RandomBytes(100, 1);
  const PatchResult none = ApplyPatch(test::RandomBytes(100, 2), original);
  // Bytes with neither mark are refused before a kind's own applier can be chosen.
  EXPECT_EQ(none.Error, PatchError::NotAPatch);
  EXPECT_TRUE(none.Bytes.empty());
}

TEST(PatchRoundTrip, EveryDifferenceComesBackByteForByte) {
  uint32_t seed = 1;
  for (const Difference& d : Differences()) {
    SCOPED_TRACE(d.name);
    const Bytes original = test::RandomBytes(size_t(d.originalSize), ++seed);
    // Two seeds are used up per row, so a row added in the middle changes the random bytes of all
    // rows after it.
    const Bytes modified = Modified(original, d, ++seed);
    for (const PatchKind kind : {PatchKind::Ips, PatchKind::Bps}) {
      SCOPED_TRACE(kind == PatchKind::Ips ? "IPS" : "BPS");
      const PatchResult made = MakePatch(original, modified, kind);
      // A refused IPS patch has nothing to apply, so the loop goes on to BPS, which has no such
      // limit and must manage the same row.
      if (kind == PatchKind::Ips && d.also.ipsError != PatchError::None) {
        EXPECT_EQ(made.Error, d.also.ipsError);
        EXPECT_TRUE(made.Bytes.empty());
        continue;
      }
      ASSERT_EQ(made.Error, PatchError::None);
      EXPECT_EQ(PatchKindOfBytes(made.Bytes), kind);

      const PatchResult ours = ApplyPatch(made.Bytes, original);
      ASSERT_EQ(ours.Error, PatchError::None);
      EXPECT_TRUE(ours.Bytes == modified);
      if (d.also.runBytes > 0) {
        // The patch must take less than an eighth of the run: under 250 bytes for a run of 2000.
        EXPECT_LT(made.Bytes.size() * 8, size_t(d.also.runBytes));
      }

      if (kind == PatchKind::Ips) {
        const std::optional<test::IpsReading> read = test::ReadIps(made.Bytes, original);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->Result == modified);
        // The cut is there exactly when the file shrinks; growth, even by zeros only, has to be
        // said by records.
        EXPECT_EQ(read->CutTo.has_value(), modified.size() < original.size());
        if (original == modified) {
          EXPECT_TRUE(read->Records.empty());
        }
        // The writer gets round the EOF offset by starting the record one byte earlier and
        // carrying that byte along. A record at kEofOffset - 1 is therefore expected in the rows
        // marked eofEdge and in no others, while one at kEofOffset itself is wrong everywhere.
        bool before = false;
        for (const test::IpsRecordSeen& r : read->Records) {
          EXPECT_NE(r.Offset, kEofOffset);
          before |= r.Offset == kEofOffset - 1;
        }
        EXPECT_EQ(before, d.also.eofEdge);
        if (d.also.runBytes > 0) {
          EXPECT_TRUE(std::ranges::any_of(read->Records, &test::IpsRecordSeen::Run));
        }
      } else {
        const std::optional<test::BpsReading> read = test::ReadBps(made.Bytes, original);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->Result == modified);
        EXPECT_EQ(read->SourceSize, original.size());
        EXPECT_EQ(read->TargetSize, modified.size());
        EXPECT_EQ(read->SourceCrc, test::ZlibCrc32(original));
        EXPECT_EQ(read->TargetCrc, test::ZlibCrc32(modified));
        // The last four bytes are the patch's own CRC-32, which cannot cover itself.
        EXPECT_EQ(read->PatchCrc,
                  test::ZlibCrc32(std::span(made.Bytes).first(made.Bytes.size() - 4)));
        if (original == modified) {
          // For equal files a single source read covers everything, and empty files need no action
          // at all.
          EXPECT_EQ(read->Actions, (std::array<int, 4>{original.empty() ? 0 : 1, 0, 0, 0}));
        }
        if (d.also.runBytes > 0 || d.also.repeatBytes > 0) {
          // A repeat is said by a target copy that reads what it has just written, so at least one
          // must occur.
          EXPECT_GT(read->Actions[3], 0);
        }
        if (d.also.repeatBytes > 0) {
          // For the tile of 16 bytes repeated over 2048, the whole patch has to stay under 256
          // bytes.
          EXPECT_LT(made.Bytes.size() * 8, size_t(d.also.repeatBytes));
        }
      }
    }
  }
}

TEST(PatchRoundTrip, ABpsPatchForAnotherFileIsRefused) {
  const Bytes original = test::RandomBytes(5000, 3);
  Bytes modified = original;
  // The one change at 40 also makes the modified file a wrong source, so applying the patch a
  // second time is refused as well.
  modified[40] ^= 1;
  const PatchResult made = MakePatch(original, modified, PatchKind::Bps);
  ASSERT_EQ(made.Error, PatchError::None);
  Bytes oneByteOff = original;
  // A single bit in the very last byte: the size still fits, so only the source's CRC-32 can give
  // it away.
  oneByteOff[4999] ^= 0x80;
  Bytes longer = original;
  longer.push_back(0);
  const Bytes shorter(original.begin(), original.end() - 1);
  // Two files of the right size and two that are one byte too long or too short must all end in
  // the same error.
  for (const Bytes& other : {oneByteOff, longer, shorter, modified}) {
    const PatchResult applied = ApplyPatch(made.Bytes, other);
    EXPECT_EQ(applied.Error, PatchError::OtherSource);
    EXPECT_TRUE(applied.Bytes.empty());
  }
}

}  // namespace
}  // namespace vorbelle
