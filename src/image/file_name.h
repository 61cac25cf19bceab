#pragma once
// The parts of a file name that opening and saving work with.

#include <string>
#include <string_view>

namespace vorbelle {

// The name without its folder.
std::string_view NamePart(std::string_view path);

// The extension: from the last dot of the name part, dot included; "" when
// the name part has no dot.
std::string_view ExtensionOf(std::string_view path);

// ASCII letters upper-cased, everything else as it was.
std::string UpperAscii(std::string_view text);

// The path with its extension replaced by ext (appended when it has none).
std::string WithExtension(std::string_view path, std::string_view ext);

}  // namespace vorbelle
