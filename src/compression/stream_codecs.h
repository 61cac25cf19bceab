#pragma once
// The codecs behind compression.h, one per method. Each decoder is given the
// whole stream (header included) and its stated size; with kWrite it writes
// the size's bytes to `out`, without it only checks the stream; either way it
// sets `consumed` to the stream's length when it is sound. Each codec's file
// makes both.

#include <cstdint>
#include <span>
#include <vector>

#include "compression/compression.h"

namespace vorbelle {

inline constexpr int64_t StreamHeaderSize = 4;

template <bool kWrite>
StreamError DecodeLz77(std::span<const uint8_t> stream, int64_t size, uint8_t* out,
                       int64_t& consumed);
template <bool kWrite>
StreamError DecodeRunLength(std::span<const uint8_t> stream, int64_t size, uint8_t* out,
                            int64_t& consumed);
template <bool kWrite>
StreamError DecodeHuffman(std::span<const uint8_t> stream, int64_t size, int symbolBits,
                          uint8_t* out, int64_t& consumed);
template <bool kWrite>
StreamError DecodeDifference(std::span<const uint8_t> stream, int64_t size, int unitBytes,
                             uint8_t* out, int64_t& consumed);

// The encoders append the stream's data to `stream`, which holds its header.
void EncodeLz77(std::span<const uint8_t> data, std::vector<uint8_t>& stream);
void EncodeRunLength(std::span<const uint8_t> data, std::vector<uint8_t>& stream);
// False when no tree within the node format's offset limits was found.
bool EncodeHuffman(std::span<const uint8_t> data, int symbolBits, std::vector<uint8_t>& stream);

}  // namespace vorbelle
