#pragma once
// The help file as a page that the text browser lays out in a moment,
// whatever the file holds: Qt's rich text takes minutes, or for ever, over
// tables a few levels deep, deep nesting or one long word, and reads every
// resource a page names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorbelle {

// The largest help file that is read at all.
inline constexpr int64_t MaxHelpFileSize = int64_t{1} << 20;

// What a page may hold; a file beyond any of them is refused.
inline constexpr int MaxHelpNesting = 32;       // elements one inside the other
inline constexpr int MaxHelpTableNesting = 2;   // tables one inside the other
inline constexpr int MaxHelpElements = 10000;
inline constexpr int MaxHelpTableCells = 1000;
// Characters in tables, all together: a table is laid out whole at once.
inline constexpr size_t MaxHelpTableText = 65536;
inline constexpr size_t MaxHelpParagraph = 32768;  // characters of one block of text
// Pictures beyond this many are left out.
inline constexpr int MaxHelpImages = 64;
// A run of this many characters with no place to break gets one.
inline constexpr size_t HelpRunLength = 64;

struct HelpPage {
  std::string Html;     // the page to show (UTF-8); empty when refused
  std::string Refusal;  // why the file is not shown, in Greek; empty when it is
};

// The help file's HTML rebuilt from the elements a help needs (headings,
// paragraphs, lists, tables, emphasis, pictures, links), well nested, with no
// attribute but an anchor's name, a link to an anchor of the page, a
// picture's source and a cell's span; everything else is dropped (scripts
// and styles with their content). Entities are decoded, invalid UTF-8 becomes
// U+FFFD, and a long run of text without a break gets a zero-width space.
// A file deeper, or larger in elements, cells, text in tables or one
// paragraph, than the limits is refused.
HelpPage PrepareHelpPage(std::string_view html);

}  // namespace vorbelle
