// vorbelle-tiles: tile graphics between cartridge images and picture files,
// for build scripts; see vorbelle-tiles --help.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/tiles_command_gui.h"
#include "image/system_error.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
  const vorbelle::TilesRun run = vorbelle::RunTilesCommandLine(arguments);
  std::fputs(run.Output.c_str(), stdout);
  // A usage text that never reached its reader is a failure too. A text
  // longer than the stream's buffer fails inside fputs and leaves fflush
  // nothing to write, so the stream's error flag is what tells.
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int writeError = errno;
  std::fputs(run.Error.c_str(), stderr);
  if (!written && run.ExitCode == 0) {
    std::fprintf(stderr, "vorbelle-tiles: η έξοδος δεν γράφτηκε (%s)\n",
                 vorbelle::SystemErrorText(writeError).c_str());
    return 1;
  }
  return run.ExitCode;
}
