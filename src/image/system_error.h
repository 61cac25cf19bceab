#pragma once
// What went wrong with a file, in the program's words.

#include <string>

namespace vorbelle {

// The reason an errno value (or ErrNotRegularFile) stands for: the common
// ones in Greek, the system's own text for the rest. UTF-8.
std::string SystemErrorText(int error);

}  // namespace vorbelle
