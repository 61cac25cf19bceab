// vorbelle-tiles: tile graphics between cartridge images and picture files,
// for build scripts; see vorbelle-tiles --help.

#include <cstdio>
#include <string>
#include <vector>

#include "batch/tiles_command_gui.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
  const vorbelle::TilesRun run = vorbelle::RunTilesCommandLine(arguments);
  std::fputs(run.Output.c_str(), stdout);
  std::fputs(run.Error.c_str(), stderr);
  // A usage text that never reached its reader is a failure too.
  if (std::fflush(stdout) != 0 && run.ExitCode == 0) return 1;
  return run.ExitCode;
}
