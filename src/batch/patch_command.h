#pragma once
// vorbelle-tiles patch and apply: the difference of two images written as an
// IPS or BPS patch, and a patch applied to an image into a new file.

#include <span>
#include <string>
#include <string_view>

#include "batch/tiles_arguments.h"
#include "batch/tiles_run.h"

namespace vorbelle {

// Whether the command line's first word is patch or apply.
bool IsPatchCommand(std::string_view word);

// Reads the arguments of patch or apply, the command's word first.
TilesCommandLine ReadPatchCommandLine(std::span<const std::string> arguments);

// Runs patch or apply, with options as ReadPatchCommandLine gives them (a
// patch's name names its kind). Both input files are read whole and left as
// they were; the output, never one of them, is written whole through the
// program's save, or not at all.
TilesRun RunPatchCommand(const TilesOptions& options);

// The usage lines of patch and apply in --help.
std::string PatchUsageLines();

// What --help says patch and apply do.
std::string PatchCommandsText();

}  // namespace vorbelle
