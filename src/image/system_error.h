#pragma once
// What went wrong with a file, in the program's words.

#include <string>
#include <vector>

namespace vorbelle {

// The reason an errno value (or ErrNotRegularFile, ErrHeldOpen) stands for,
// in Greek; one that has no text of its own is named by its number. UTF-8.
std::string SystemErrorText(int error);

// Every value that has a text of its own, for checking them.
std::vector<int> ErrorsWithText();

}  // namespace vorbelle
