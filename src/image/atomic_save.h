#pragma once
// Replacing a file without risking the old one.

#include <cstdint>
#include <span>
#include <string>

namespace vorbelle {

struct WriteResult {
  bool ok;
  std::string error;  // strerror text of the step that failed; empty when ok
};

// Replaces the file at path with bytes through a temporary file in the same
// folder and a rename, so a failure leaves the old file exactly as it was.
// A symlink is followed to its final file, which gets the bytes; the link stays.
// An existing target keeps its permission bits (and its owner when allowed);
// a new one gets 0666 less the umask. Directories and other non-regular
// targets are refused, as is an existing file the caller may not write.
// Only a failure to sync the folder comes after the rename; it is still
// reported, as the new bytes may not be durable yet.
WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace vorbelle
