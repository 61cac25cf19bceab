#pragma once
// The answer of a command line that starts no window: --help, --version, and
// the batch tool's runs.

#include <string_view>

namespace vorbelle {

// Writes the output to stdout and the error text to stderr and returns the
// exit code. An output that never reached its reader is a failure: the program
// says why and returns 1.
int WriteConsoleAnswer(std::string_view program, std::string_view output, std::string_view error, int exitCode);

}  // namespace vorbelle
