#pragma once
// The go-to dialog's numbers: reading, formatting, key filtering and the target offset.
// Base 16 means hexadecimal; every other base is taken as decimal.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorbelle {

// Reads the dialog's text: base 16 takes 1 to 8 hex digits of either case as a
// 32-bit two's-complement value (FFFFFFFF is -1); base 10 takes an optionally
// signed decimal that fits in int32. Anything else gives nullopt.
std::optional<int32_t> ReadGotoNumber(std::string_view text, int base);

// The message shown when ReadGotoNumber refused text: base 16 puts "0x" before it.
std::string ConversionErrorText(std::string_view text, int base);

// The text a base switch puts in the box: decimal with a minus sign, or
// upper-case hex without leading zeros, negatives as their 32-bit two's complement.
std::string FormatGotoNumber(int32_t value, int base);

// Filters one typed character: returns what to insert (a-z as upper case) or 0
// to drop it. Base 16 keeps 0-9 and A-F, base 10 keeps 0-9. Backspace (0x08)
// and Enter ('\r') come back unchanged so the window can act on them; every
// other control character is dropped.
char GotoKeyFilter(char typed, int base);

// Where a go-to lands: value itself, or offset + value when relative, computed
// without overflow and clamped into [minimum, maximum] (minimum wins if they cross).
int32_t GotoTarget(int32_t offset, int32_t value, bool relative, int32_t minimum,
                   int32_t maximum);

}  // namespace vorbelle
