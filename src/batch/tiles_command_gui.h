#pragma once
// Running vorbelle-tiles: the command line's export, import or find, with
// its files. Needs QtGui for PNG pictures but no windows, no application
// object and no display.

#include <span>
#include <string>

#include "batch/tiles_arguments.h"

namespace vorbelle {

struct TilesRun {
  int ExitCode = 0;    // 0 done, 1 a file or block refused or failed, 2 refused arguments
  std::string Output;  // for standard output (UTF-8)
  std::string Error;   // for standard error (UTF-8): the reason, or a note on success
};

// Reads the arguments after the program's name and runs what they ask.
TilesRun RunTilesCommandLine(std::span<const std::string> arguments);

// Runs one export, import or find. On any failure nothing is written: the
// picture of an export and the image of an import are each written only
// whole, through the atomic save, or not at all. find only prints.
TilesRun RunTiles(const TilesOptions& options);

}  // namespace vorbelle
