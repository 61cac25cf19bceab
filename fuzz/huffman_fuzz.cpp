// Any bytes as a Huffman stream, 4-bit symbols when the first byte is even,
// 8-bit when it is odd, the rest the header and data: see stream_fuzz.h.

#include "stream_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t type = (data[0] & 1) ? 0x28 : 0x24;
  vorbelle::fuzz::CheckStream(vorbelle::fuzz::StreamOf(type, {data + 1, size - 1}));
  return 0;
}
