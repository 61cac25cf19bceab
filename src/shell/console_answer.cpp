#include "shell/console_answer.h"

#include <cerrno>
#include <cstdio>

#include "image/system_error.h"

namespace vorbelle {

int WriteConsoleAnswer(std::string_view program, std::string_view output, std::string_view error, int exitCode) {
  errno = 0;
  std::fwrite(output.data(), 1, output.size(), stdout);
  // A text longer than the stream's buffer fails inside the write and leaves
  // fflush nothing to write, so the stream's error flag is what tells.
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int writeError = errno;
  std::fwrite(error.data(), 1, error.size(), stderr);
  if (written || exitCode != 0) return exitCode;
  std::fprintf(stderr, "%.*s: η έξοδος δεν γράφτηκε (%s)\n", int(program.size()), program.data(),
               SystemErrorText(writeError).c_str());
  return 1;
}

}  // namespace vorbelle
