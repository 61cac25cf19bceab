// Feeds arbitrary text and numbers to the go-to dialog's conversions: reading
// in either base against a reference reader, formatting and reading back, the
// base switch, typing through the key filter, and the clamped target offset.
//
// Input: a flags byte (bit 0: hexadecimal, else the byte's upper bits are the
// base, which reads as decimal unless it is 16; bit 7: relative), four int32s
// (offset, raw value, minimum, maximum), then the text.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "view/goto_number.h"
#include "view/scroll_range.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr size_t kHeaderSize = 17;
constexpr size_t kTypedLength = 8;  // what the dialog lets a user type

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// What each base accepts, read with the standard library's digit parser.
std::optional<int32_t> ReferenceRead(std::string_view text, bool hex) {
  if (hex) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    for (const char c : text)
      if (!IsHexDigit(c)) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    Check(error == std::errc() && end == text.data() + text.size());
    return int32_t(value);
  }
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (!IsDigit(c)) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error == std::errc::result_out_of_range) return std::nullopt;
  Check(error == std::errc() && end == text.data() + text.size());
  const int64_t value = negative ? -int64_t(std::min<uint64_t>(magnitude, uint64_t{1} << 32))
                                 : int64_t(std::min<uint64_t>(magnitude, uint64_t{1} << 32));
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return int32_t(value);
}

void CheckFormatted(int32_t value) {
  const std::string hex = FormatGotoNumber(value, 16);
  Check(!hex.empty() && hex.size() <= 8);
  Check(hex == "0" || hex[0] != '0');
  for (const char c : hex) Check(IsDigit(c) || (c >= 'A' && c <= 'F'));
  Check(ReadGotoNumber(hex, 16) == value);
  const std::string decimal = FormatGotoNumber(value, 10);
  Check(!decimal.empty() && decimal.size() <= 11);
  Check(ReadGotoNumber(decimal, 10) == value);
  // The base switch there and back gives the same text.
  Check(FormatGotoNumber(*ReadGotoNumber(decimal, 10), 16) == hex);
  Check(FormatGotoNumber(*ReadGotoNumber(hex, 16), 10) == decimal);
}

// Types the text key by key as the dialog does: Backspace takes the last
// character, Enter reads what stands, nothing grows past the typing limit.
void CheckTyping(std::string_view keys, int base) {
  const bool hex = base == 16;
  std::string typed;
  auto readsBack = [&] {
    if (!typed.empty()) Check(ReadGotoNumber(typed, base).has_value());
  };
  for (const char c : keys) {
    const char passed = GotoKeyFilter(c, base);
    if (c == '\b' || c == '\r') {
      Check(passed == c);
    } else if (passed != 0) {
      Check(passed == UpperAscii(c));
      Check(IsDigit(passed) || (hex && passed >= 'A' && passed <= 'F'));
    } else {
      Check(!IsDigit(c) && !(hex && IsHexDigit(c)));
    }
    if (passed == '\b') {
      if (!typed.empty()) typed.pop_back();
    } else if (passed == '\r') {
      readsBack();
    } else if (passed != 0 && typed.size() < kTypedLength) {
      typed.push_back(passed);
    }
  }
  readsBack();
}

void CheckTarget(int32_t offset, int32_t value, bool relative, int32_t minimum, int32_t maximum) {
  const int32_t target = GotoTarget(offset, value, relative, minimum, maximum);
  const int64_t exact = relative ? int64_t{offset} + value : value;
  if (minimum > maximum) {
    Check(target == minimum);
    return;
  }
  Check(minimum <= target && target <= maximum);
  if (minimum <= exact && exact <= maximum) Check(target == exact);
  if (exact < minimum) Check(target == minimum);
  if (exact > maximum) Check(target == maximum);
  Check(target == ScrollRange{minimum, maximum}.Clamp(exact));
}

int32_t Int32At(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return int32_t(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t header[kHeaderSize] = {};
  std::memcpy(header, data, std::min(size, kHeaderSize));
  const std::string_view text(reinterpret_cast<const char*>(data) + std::min(size, kHeaderSize),
                              size - std::min(size, kHeaderSize));
  const int base = (header[0] & 1) ? 16 : (header[0] & 0x7F) >> 1;
  const bool hex = base == 16;
  const bool relative = header[0] & 0x80;
  const int32_t offset = Int32At(header + 1), raw = Int32At(header + 5);
  const int32_t minimum = Int32At(header + 9), maximum = Int32At(header + 13);

  const std::optional<int32_t> read = ReadGotoNumber(text, base);
  Check(read == ReferenceRead(text, hex));
  if (hex) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    Check(ReadGotoNumber(upper, 16) == read);
  }
  if (!read) {
    const std::string message = ConversionErrorText(text, base);
    const std::string quoted = "'" + std::string(hex ? "0x" : "") + std::string(text) + "'";
    Check(message.compare(0, quoted.size(), quoted) == 0);
  }

  CheckFormatted(raw);
  if (read) CheckFormatted(*read);
  CheckTyping(text, base);
  CheckTarget(offset, raw, relative, minimum, maximum);
  if (read) CheckTarget(offset, *read, relative, minimum, maximum);
  // With a view's own range, which never crosses.
  const ScrollRange range = PageScrollRange(maximum & 0x7FFFFFFF, 2048, minimum & 0xFFFFF);
  if (read) CheckTarget(offset & 0x7FFFFFFF, *read, relative, range.Min, range.Max);
  return 0;
}
