#pragma once
// The command line of vorbelle-tiles: which command, on which files, with
// which block of tiles and colours; or an answer to print without doing
// anything (the usage text, or why the arguments are refused).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codec/tile_format.h"
#include "compression/compression.h"

namespace vorbelle {

enum class TilesCommand { Export, Import, Find, Patch, Apply };

// Tiles a row of an exported picture holds when --columns is not given.
inline constexpr int32_t DefaultExportColumns = 16;

// The largest number any option takes: images are at most this many bytes.
inline constexpr int64_t LargestTilesNumber = 2147483647;

struct TilesOptions {
  TilesCommand Command = TilesCommand::Export;
  std::string Image;  // the cartridge image
  TTileFormat Format = tf1bpp;  // find: when not given, the one the image's extension opens in
  int64_t Offset = 0;  // byte offset of the first tile
  // export: how many tiles; when absent, every whole row of tiles up to the image's end.
  std::optional<int64_t> Tiles;
  // Tiles a picture row holds; when absent, DefaultExportColumns on export and
  // the picture's width in tiles on import.
  std::optional<int64_t> Columns;
  std::string Palette;  // a VRP file or an emulator save state; "" for the default palette
  int64_t Row = 0;      // palette row
  std::string Output;   // export: the picture written, .png or .bmp
  std::string Input;    // import: the picture read
  // patch: Image is the original, Modified the changed image and Output the patch written;
  // apply: Patch is applied to Image and Output takes the result.
  std::string Modified;
  std::string Patch;
  // export, import: the offset names a stream of this type, whose decompressed
  // bytes hold the tiles. find: the only type looked for.
  std::optional<CompressionType> Compressed;
};

struct TilesCommandLine {
  bool Run = false;    // false: print Output and Error, then end with ExitCode
  int ExitCode = 0;    // 0 for --help, 2 for refused arguments
  std::string Output;  // for standard output (UTF-8)
  std::string Error;   // for standard error (UTF-8)
  TilesOptions Options;
};

// Reads the arguments after the program's name. Options take their value as
// the next argument or after '=' (--offset=0x200); "--" makes every later
// argument the image's name.
TilesCommandLine ReadTilesCommandLine(std::span<const std::string> arguments);

// The answer to refused arguments: the reason and where to read more, exit code 2.
TilesCommandLine RefusedTilesArguments(const std::string& why);

// A number of the command line: decimal digits, or 0x / 0X and hex digits of
// either case; no sign, no spaces, at most LargestTilesNumber.
std::optional<int64_t> ReadTilesNumber(std::string_view text);

// What --help prints.
std::string TilesUsageText();

}  // namespace vorbelle
