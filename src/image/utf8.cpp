/*
 * Converts between UTF-8 bytes and code points; a failed decode takes one byte, so a loop stepping
 * by Length always advances and can pick up at the next character.
 */
#include "image/utf8.h"

namespace vorbelle {

Utf8Character DecodeUtf8(std::string_view text) {
  const auto b0 = uint8_t(text[0]);
  if (b0 < 0x80) return {b0, 1, true};
  constexpr Utf8Character kInvalid{ReplacementCharacter, 1, false};
  // The length, the lead byte's bits and the smallest code point of that length.
  size_t length = 4;
  uint32_t cp = b0 & 0x07, least = 0x10000;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) != 0xF0) {
    // A stray continuation byte (0x80 to 0xBF) or 0xF8 and above.
    return kInvalid;
  }
  // Checked before the loop, which would otherwise read past a sequence cut short.
  if (text.size() < length) return kInvalid;
  for (size_t i = 1; i < length; ++i) {
    const auto b = uint8_t(text[i]);
    if ((b & 0xC0) != 0x80) return kInvalid;
    // CE B1: 0x0E << 6 | 0x31 gives U+03B1.
    cp = cp << 6 | (b & 0x3F);
  }
  // C0 80 decodes to 0, below 0x80, so it is refused as overlong.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return {cp, length, true};
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

}  // namespace vorbelle
