#pragma once
// UTF-8 one character at a time, for file names and texts that come from
// outside and may not be UTF-8 at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorbelle {

inline constexpr uint32_t ReplacementCharacter = 0xFFFD;

struct Utf8Character {
  uint32_t CodePoint;  // ReplacementCharacter when the bytes are not UTF-8
  size_t Length;       // bytes taken: the character's, or 1 for a byte that is not UTF-8
  bool Valid;          // the bytes were a well-formed character
};

// The character at the start of text (which is not empty): a well-formed
// UTF-8 sequence (no overlong form, no surrogate, nothing past U+10FFFF), or
// the first byte alone as not UTF-8.
Utf8Character DecodeUtf8(std::string_view text);

// Appends the UTF-8 of a code point (U+0000..U+10FFFF).
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace vorbelle
