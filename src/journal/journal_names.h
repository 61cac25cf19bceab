#pragma once
// Where the journal of an image lives: one file per image in the state
// folder, named by a hash of the image's absolute path, and the one copy
// moved aside beside it.

#include <string>
#include <string_view>

namespace vorbelle {

inline constexpr std::string_view kJournalSuffix = ".journal";
inline constexpr std::string_view kAsideSuffix = ".journal.old";

// The path made absolute against the current folder, by text only: a link
// in it stays a link, and "a/.." is left as it is.
std::string AbsoluteImagePath(const std::string& path);

// The journal's name for an image (16 hex digits and kJournalSuffix).
std::string JournalNameFor(const std::string& absoluteImagePath);

// The name the journal is moved aside to.
std::string AsideNameFor(const std::string& absoluteImagePath);

}  // namespace vorbelle
