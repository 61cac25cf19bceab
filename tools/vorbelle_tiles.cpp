// vorbelle-tiles: tile graphics between cartridge images and picture files,
// for build scripts; see vorbelle-tiles --help.

#include <string>
#include <vector>

#include "batch/tiles_command.h"
#include "shell/console_answer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argc > 0 ? argv + 1 : argv, argv + argc);
  const vorbelle::TilesRun run = vorbelle::RunTilesCommandLine(arguments);
  return vorbelle::WriteConsoleAnswer("vorbelle-tiles", run.Output, run.Error, run.ExitCode);
}
