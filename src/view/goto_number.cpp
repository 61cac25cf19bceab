/*
 * Turns the go-to dialog's text into 32-bit numbers and back, and works out where a go-to lands.
 * Hex is handled as a bit pattern and decimal as a signed number, so a value that was read
 * survives formatting in either base. The functions share no state.
 */
#include "view/goto_number.h"

#include <cinttypes>
#include <cstdio>

namespace vorbelle {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<int32_t> ReadHex(std::string_view text) {
  // Eight digits of 4 bits fill the 32 exactly; a ninth would push the top bits out of value.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value << 4 | uint32_t(d);
  }
  return int32_t(value);  // two's complement: 80000000 is INT32_MIN
}

std::optional<int32_t> ReadDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Refuses a lone sign as well as empty text.
  if (text.empty()) return std::nullopt;
  // Kept as a magnitude up to 2^31 so that INT32_MIN reads too.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
  int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Checked after each digit, so magnitude stays far below the int64 limit however long the text
    // is. 2147483648 is refused here unless a minus came first.
    if (magnitude > limit) return std::nullopt;
  }
  return int32_t(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<int32_t> ReadGotoNumber(std::string_view text, int base) {
  return base == 16 ? ReadHex(text) : ReadDecimal(text);
}

std::string ConversionErrorText(std::string_view text, int base) {
  return "'" + std::string(base == 16 ? "0x" : "") + std::string(text) +
         "' is not a valid integer value";
}

std::string FormatGotoNumber(int32_t value, int base) {
  if (base != 16) return std::to_string(value);
  char text[16];
  // The unsigned cast gives -1 as FFFFFFFF.
  std::snprintf(text, sizeof text, "%" PRIX32, uint32_t(value));
  return text;
}

char GotoKeyFilter(char typed, int base) {
  if (typed == '\b' || typed == '\r') return typed;
  if (typed >= 'a' && typed <= 'z') typed = char(typed - 'a' + 'A');
  if (typed >= '0' && typed <= '9') return typed;
  if (base == 16 && typed >= 'A' && typed <= 'F') return typed;
  return 0;
}

int32_t GotoTarget(int32_t offset, int32_t value, bool relative, int32_t minimum,
                   int32_t maximum) {
  // Summed in 64 bits: 2147483000 + 1000 exceeds int32 and is then cut to maximum.
  int64_t target = relative ? int64_t{offset} + value : value;
  if (target > maximum) target = maximum;
  if (target < minimum) target = minimum;
  return int32_t(target);
}

}  // namespace vorbelle
