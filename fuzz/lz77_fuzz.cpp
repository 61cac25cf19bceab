// Any bytes after the LZ77 type byte, as a stream: see stream_fuzz.h.

#include "stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorbelle::fuzz::CheckStream(vorbelle::fuzz::StreamOf(0x10, {data, size}));
  return 0;
}
