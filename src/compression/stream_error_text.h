#pragma once
// Why a stream was refused, in the program's words.

#include <cstdint>
#include <string>

#include "compression/compression.h"

namespace vorbelle {

// The reason for a stream refused with `extent` (its error, type and stated
// size) by a decoder given `limit`, as a clause that follows the stream's
// name: "η ροή lz77 στη θέση 0x100 " + this. Greek, UTF-8.
std::string StreamErrorText(const StreamExtent& extent, int64_t limit);

}  // namespace vorbelle
