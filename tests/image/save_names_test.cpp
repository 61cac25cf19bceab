/*
 * Checks the names given to scratch files, temporary or backup, that go with a target file. Names
 * built by ScratchName are handed to IsScratchName with the same naming, then with the other kind,
 * another target or altered text, so builder and recogniser are held to one format. No file is
 * created: folder limits are passed in as numbers.
 */
#include "image/save_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorbelle {
namespace {

// Counts copies, not bytes: 127 of the two-byte λ make 254 bytes.
std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Checks lead bytes and their continuation bytes, which is what a cut inside a character breaks.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    // Without the cast, a signed char above 0x7F would be negative and pass as ASCII.
    const auto c = uint8_t(s[i]);
    // The lead byte's top bits give the length: 0xCE >> 5 is 6, so two bytes. A stray continuation
    // byte gets 0 and fails.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Must come before the loop below, which reads up to s[i + length - 1].
    if (length == 0 || i + length > s.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

TEST(ScratchName, FitsEveryNameTheFolderTakesAndIsRecognisedAsItsOwn) {
  struct Case {
    std::string name;
    long nameMax;
  };
  std::vector<Case> cases;
  for (const size_t length : {size_t{1}, size_t{100}, size_t{226}, size_t{227}, size_t{250}, size_t{255}})
    cases.push_back({std::string(length, 'a'), 255});
  // Two-byte Greek letters and a four-byte character across every cut.
  for (const size_t letters : {size_t{100}, size_t{124}, size_t{127}}) cases.push_back({Repeat("λ", letters), 255});
  // 252 to 255 bytes; each pad shifts the characters by one byte, so a cut at a fixed place meets
  // every position within one.
  for (size_t pad = 0; pad < 4; ++pad) cases.push_back({std::string(pad, 'x') + Repeat("😀", 63), 255});
  cases.push_back({"game.gb", 143});  // a file system with shorter names
  // Already at the limit, so anything added forces the name to be shortened.
  cases.push_back({std::string(143, 'e'), 143});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool hidden : {true, false}) {
      const std::string key = hidden ? c.name : "/some/folder/" + c.name;
      const ScratchNaming naming{key, c.name, hidden, c.nameMax};
      for (const ScratchKind kind : {ScratchKind::Temporary, ScratchKind::Backup}) {
        const std::string scratch = ScratchName(naming, kind, "Ab3dE9");
        EXPECT_LE(long(scratch.size()), c.nameMax);
        EXPECT_TRUE(ValidUtf8(scratch)) << scratch;
        EXPECT_EQ(scratch.starts_with('.'), hidden);
        EXPECT_NE(scratch, c.name);
        EXPECT_TRUE(IsScratchName(naming, kind, scratch));
        const ScratchKind other = kind == ScratchKind::Temporary ? ScratchKind::Backup : ScratchKind::Temporary;
        EXPECT_FALSE(IsScratchName(naming, other, scratch));
      }
    }
  }
}

TEST(ScratchName, TellsTargetsApartThatShareAShortenedName) {
  // The first 220 bytes are the same: only the hash tells them apart.
  const std::string stem(230, 's');
  // Both are 234 bytes long and differ only in byte 231.
  const std::string one = stem + "1.gb", two = stem + "2.gb";
  const ScratchNaming first{one, one, true, 255}, second{two, two, true, 255};
  const std::string scratch = ScratchName(first, ScratchKind::Temporary, "qwerty");
  EXPECT_TRUE(IsScratchName(first, ScratchKind::Temporary, scratch));
  EXPECT_FALSE(IsScratchName(second, ScratchKind::Temporary, scratch));
  // Nor is a user's own file of a similar name taken for one.
  const ScratchNaming game{"game.gb", "game.gb", true, 255};
  const std::string own = ScratchName(game, ScratchKind::Backup, "ABCDEF");
  // The last 19 bytes of own are the six-character tag and ".vorbelle-bak"; one entry puts '!' in
  // the tag, another drops the tag.
  for (const std::string& entry :
       {std::string("game.gb"), std::string(".game.gb"), own.substr(1), own + "x",
        own.substr(0, own.size() - 19) + "ABCDE!.vorbelle-bak", std::string(".game.gb.vorbelle-bak")})
    EXPECT_FALSE(IsScratchName(game, ScratchKind::Backup, entry)) << entry;
  // Unaltered, the name is accepted, so the refusals above come from the alterations.
  EXPECT_TRUE(IsScratchName(game, ScratchKind::Backup, own));
}

}  // namespace
}  // namespace vorbelle
