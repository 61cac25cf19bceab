/*
 * Checks the functions that turn typed text into a 32-bit offset, write an offset back as text,
 * word the error message, filter typed characters and work out where a go-to lands. Most tests
 * walk a table of cases, with a trace naming the failing row. Parser and formatter are also run
 * against each other, so text written in one base must read back to the same value. The last test
 * sends a parsed value through the target calculation repeatedly, as repeated relative moves
 * would.
 */
#include "view/goto_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace vorbelle {
namespace {

// Hex text is taken as a 32-bit pattern, so "FFFFFFF0" becomes -16 without a sign, while decimal
// text carries its own sign. Leading zeros are accepted in both bases, up to eight digits in hex.
TEST(ReadGotoNumber, ReadsNumbersOfEitherBase) {
  const struct {
    const char* text;
    int base;
    int32_t value;
  } cases[] = {
      {"10", 16, 16},          {"10", 10, 10},
      {"FF", 16, 255},         {"ff", 16, 255},
      {"0", 16, 0},            {"00000001", 16, 1},
      {"7FFFFFFF", 16, INT32_MAX},
      {"80000000", 16, INT32_MIN},
      {"FFFFFFFF", 16, -1},    {"FFFFFFF0", 16, -16},
      {"aBcDeF", 16, 0xABCDEF},
      {"2147483647", 10, INT32_MAX},
      {"-2147483648", 10, INT32_MIN},
      {"-1", 10, -1},          {"+5", 10, 5},
      {"0000000000010", 10, 10},
      {"255", 10, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
    // The expected value is wrapped in an optional, so a refused text shows up as a mismatch
    // instead of dereferencing an empty result.
    EXPECT_EQ(ReadGotoNumber(c.text, c.base), std::optional<int32_t>(c.value));
  }
}

// The hex limit counts digits, not magnitude: "000000000" is zero but has nine digits and is
// refused. Decimal is limited by value instead, so 2147483648, one above INT32_MAX, fails. Spaces,
// prefixes and a sign in hex are refused rather than skipped.
TEST(ReadGotoNumber, RefusesWhatIsNotANumberOfTheBase) {
  const struct {
    const char* text;
    int base;
  } cases[] = {
      {"", 16},           {"", 10},          {" 1", 16},          {"1 ", 10},
      {"100000000", 16},  // nine digits
      {"000000000", 16},  {"0x10", 16},      {"$10", 16},         {"-1", 16},
      {"G", 16},          {"FF", 10},        {"1A", 10},          {"12.5", 10},
      {"2147483648", 10}, {"-2147483649", 10}, {"99999999999999999999", 10},
      {"-", 10},          {"+", 10},         {"--1", 10},         {"1-", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' base " + std::to_string(c.base));
    EXPECT_EQ(ReadGotoNumber(c.text, c.base), std::nullopt);
  }
}

// The offending text is quoted as typed, even when empty; base 10 adds no prefix.
TEST(ConversionErrorText, QuotesTheTextWithHexPrefixInBase16) {
  EXPECT_EQ(ConversionErrorText("ZZ", 16), "'0xZZ' is not a valid integer value");
  EXPECT_EQ(ConversionErrorText("12a", 10), "'12a' is not a valid integer value");
  EXPECT_EQ(ConversionErrorText("", 10), "'' is not a valid integer value");
}

// Negative values in hex come out as their two's complement pattern, so -1 gives "FFFFFFFF" and
// never "-1", which the hex reader would refuse.
TEST(FormatGotoNumber, DecimalOrHexWithoutLeadingZeros) {
  const struct {
    int32_t value;
    int base;
    const char* text;
  } cases[] = {
      {255, 16, "FF"},         {16, 16, "10"},          {0, 16, "0"},
      {-1, 16, "FFFFFFFF"},    {INT32_MIN, 16, "80000000"}, {INT32_MAX, 16, "7FFFFFFF"},
      {0xABC, 16, "ABC"},      {255, 10, "255"},        {0, 10, "0"},
      {-1, 10, "-1"},          {INT32_MAX, 10, "2147483647"}, {INT32_MIN, 10, "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatGotoNumber(c.value, c.base), c.text);
  }
}

// A base switch reads the text in the old base and writes it in the new one.
std::string SwitchBase(const std::string& text, int from, int to) {
  const auto value = ReadGotoNumber(text, from);
  // The placeholder matches no expected number, so a text that fails to parse fails the comparison
  // in the caller.
  return value ? FormatGotoNumber(*value, to) : "<error>";
}

TEST(FormatGotoNumber, BaseSwitchesConvertBackAndForth) {
  const struct {
    const char* hex;
    const char* decimal;
  } cases[] = {
      {"FF", "255"}, {"7FFFFFFF", "2147483647"}, {"FFFFFFFF", "-1"}, {"80000000", "-2147483648"},
      {"0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(SwitchBase(c.hex, 16, 10), c.decimal);
    EXPECT_EQ(SwitchBase(c.decimal, 10, 16), c.hex);
  }
  // Leading zeros go on the way back.
  EXPECT_EQ(SwitchBase(SwitchBase("000000FF", 16, 10), 10, 16), "FF");

  // The fixed seed repeats the same values on each run. The generator yields unsigned 32-bit
  // numbers, so the cast also produces negative offsets.
  std::mt19937 rng(99);
  for (int i = 0; i < 2000; ++i) {
    const int32_t v = int32_t(rng());
    for (const int base : {10, 16}) EXPECT_EQ(ReadGotoNumber(FormatGotoNumber(v, base), base), v);
  }
}

// A result of 0 means the character is swallowed. Backspace and carriage return pass in both
// bases, but a minus sign does not, even in decimal, although the parser accepts one.
TEST(GotoKeyFilter, PassesDigitsOfTheBaseUpperCased) {
  const struct {
    char typed;
    int base;
    char result;
  } cases[] = {
      {'a', 16, 'A'},  {'f', 16, 'F'},  {'F', 16, 'F'},  {'0', 16, '0'},  {'9', 16, '9'},
      {'g', 16, 0},    {'G', 16, 0},    {'z', 16, 0},    {'x', 16, 0},    {' ', 16, 0},
      {'-', 16, 0},    {'5', 10, '5'},  {'a', 10, 0},    {'A', 10, 0},    {'-', 10, 0},
      {'+', 10, 0},    {'\b', 16, '\b'}, {'\b', 10, '\b'}, {'\r', 16, '\r'}, {'\r', 10, '\r'},
      {'\x03', 16, 0},  // Ctrl+C
      {'\x16', 10, 0},  // Ctrl+V
      {'\n', 16, 0},   {'\t', 10, 0},   {'\x1B', 16, 0}, {'\x7F', 16, 0}, {'\0', 16, 0},
      {char(0xC3), 16, 0},  // a byte of a UTF-8 letter
  };
  for (const auto& c : cases) {
    // Going through uint8_t prints the byte 0xC3 as 195 even where char is signed.
    SCOPED_TRACE(std::to_string(int(uint8_t(c.typed))) + " base " + std::to_string(c.base));
    EXPECT_EQ(GotoKeyFilter(c.typed, c.base), c.result);
  }
}

TEST(GotoKeyFilter, NothingElseGetsThrough) {
  for (const int base : {10, 16}) {
    const std::string allowed =
        std::string(base == 16 ? "0123456789ABCDEF" : "0123456789") + "\b\r";
    std::string passed;
    for (int c = 0; c < 256; ++c)
      if (const char r = GotoKeyFilter(char(c), base)) passed += r;
    // Duplicates are dropped so that the set can be compared by size. In base 16, 24 characters
    // pass but only 18 differ: 16 digits plus backspace and carriage return, with a to f folding
    // onto A to F.
    std::string unique;
    for (const char r : passed)
      if (unique.find(r) == std::string::npos) unique += r;
    // Everything passed is allowed, and each letter comes in both cases.
    for (const char r : unique) EXPECT_NE(allowed.find(r), std::string::npos) << int(r);
    EXPECT_EQ(unique.size(), allowed.size());
    EXPECT_EQ(passed.size(), allowed.size() + (base == 16 ? 6 : 0));
  }
}

// A relative sum must saturate, not wrap: INT32_MAX plus 1 stays INT32_MAX. When the range is
// inverted, as with minimum 512 and maximum 0, the minimum wins.
TEST(GotoTarget, AbsoluteOrRelativeClampedIntoTheRange) {
  const struct {
    const char* name;
    int32_t offset, value;
    bool relative;
    int32_t minimum, maximum, target;
  } cases[] = {
      {"absolute", 5000, 16, false, 0, 100000, 16},
      {"below the header", 5000, 16, false, 512, 100000, 512},
      {"past the end", 0, 200000, false, 0, 100000, 100000},
      {"negative absolute", 5000, -1, false, 0, 100000, 0},
      {"relative forward", 5000, 16, true, 0, 100000, 5016},
      {"relative back", 5000, -16, true, 0, 100000, 4984},
      {"relative before the start", 10, -16, true, 0, 100000, 0},
      {"relative past the end", 99990, 16, true, 0, 100000, 100000},
      {"at the maximum", 100000, 0, true, 0, 100000, 100000},
      {"both at INT32_MAX", INT32_MAX, INT32_MAX, true, 0, INT32_MAX, INT32_MAX},
      {"both at INT32_MIN", INT32_MIN, INT32_MIN, true, INT32_MIN, INT32_MAX, INT32_MIN},
      {"MAX plus one", INT32_MAX, 1, true, INT32_MIN, INT32_MAX, INT32_MAX},
      {"MIN minus one", INT32_MIN, -1, true, INT32_MIN, INT32_MAX, INT32_MIN},
      {"MAX plus MIN", INT32_MAX, INT32_MIN, true, INT32_MIN, INT32_MAX, -1},
      {"image smaller than a page", 0, 100, false, 512, 0, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GotoTarget(c.offset, c.value, c.relative, c.minimum, c.maximum), c.target);
  }
}

TEST(GotoTarget, RelativeFFFFFFF0MovesBack16EachTime) {
  const auto value = ReadGotoNumber("FFFFFFF0", 16);
  ASSERT_TRUE(value);
  int32_t offset = 0x1000;
  for (const int32_t expected : {0x0FF0, 0x0FE0, 0x0FD0}) {
    // Each result is the next starting offset, so the steps accumulate: 0x1000 - 16 is 0x0FF0,
    // then 0x0FE0, then 0x0FD0.
    offset = GotoTarget(offset, *value, true, 0, 0x8000);
    EXPECT_EQ(offset, expected);
  }
  // An absolute go-to repeated lands on the same offset.
  const auto ten = ReadGotoNumber("10", 16);
  ASSERT_TRUE(ten);
  EXPECT_EQ(GotoTarget(GotoTarget(offset, *ten, false, 0, 0x8000), *ten, false, 0, 0x8000), 16);
}

}  // namespace
}  // namespace vorbelle
