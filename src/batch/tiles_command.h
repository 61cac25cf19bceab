#pragma once
// Running vorbelle-tiles: the command line's export, import, find, patch or
// apply, with its files.

#include <span>
#include <string>

#include "batch/tiles_arguments.h"
#include "batch/tiles_run.h"

namespace vorbelle {

// Reads the arguments after the program's name and runs what they ask.
TilesRun RunTilesCommandLine(std::span<const std::string> arguments);

// Runs one export, import or find (or patch or apply). On any failure nothing
// is written: the picture of an export and the image of an import are each
// written only whole, through the atomic save, or not at all. find only prints.
TilesRun RunTiles(const TilesOptions& options);

}  // namespace vorbelle
