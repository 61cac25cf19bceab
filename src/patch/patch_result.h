#pragma once
// What making or applying a patch gives: the bytes, or why there are none.
// The reasons are codes; each place that shows one words it.

#include <cstdint>
#include <vector>

namespace vorbelle {

enum class PatchError {
  None,
  IpsChangePastLimit,  // a byte at or past 16 MiB differs: IPS offsets have 24 bits
  IpsSizePastLimit,    // the file shrinks to 16 MiB or more: IPS sizes have 24 bits
  NotAPatch,           // neither an IPS nor a BPS patch
  Damaged,             // cut short, or a record or action that reaches out of bounds
  PatchChecksum,       // the BPS patch's own CRC-32 does not match its bytes
  OtherSource,         // the BPS patch was made for a file of another size or CRC-32
  TargetChecksum,      // the result's CRC-32 is not the one the BPS patch promises
  TooLarge,            // the result would be larger than the caller takes
  NoMemory,            // no room for the result
};

struct PatchResult {
  PatchError Error = PatchError::None;
  std::vector<uint8_t> Bytes;  // the patch, or the patched file; empty on an error
};

}  // namespace vorbelle
