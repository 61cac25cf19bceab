#pragma once
// What every compression stream target checks on a stream of any bytes: our
// decoder and its measuring twin agree with each other and with the tests'
// decoder written from the format alone; the length it gives is exact; and
// the bytes of a stream read cleanly come back from our encoder unchanged.

#include <cstdint>
#include <span>
#include <vector>

#include "../tests/compression/reference_codecs.h"
#include "compression/compression.h"

namespace vorbelle::fuzz {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Decoded bytes up to this many are encoded again (larger ones only slow the run).
inline constexpr int64_t kMostReencoded = int64_t{1} << 14;

// The stream: the type byte, then the input as header and data.
inline std::vector<uint8_t> StreamOf(uint8_t typeByte, std::span<const uint8_t> input) {
  std::vector<uint8_t> stream{typeByte};
  stream.insert(stream.end(), input.begin(), input.end());
  return stream;
}

inline void CheckStream(const std::vector<uint8_t>& stream) {
  const DecodedStream ours = DecodeStream(stream);
  const StreamExtent& e = ours.Extent;
  const StreamExtent measured = MeasureStream(stream);
  Check(measured.Error == e.Error && measured.Consumed == e.Consumed &&
        measured.Size == e.Size && measured.Type == e.Type);
  const auto theirs = test::ReferenceDecodeStream(stream);
  if (e.Error != StreamError::None) {
    Check(e.Consumed == 0 && ours.Bytes.empty());
    // Our Huffman decoder refuses a tree with any node pointing outside,
    // also one the bits never reach, and a tree of one pair (whose root
    // points outside) as too short for any sound tree; all else is refused by
    // both.
    const bool huffman = e.Type == CompressionType::Huffman4 || e.Type == CompressionType::Huffman8;
    const bool onePair = stream.size() > 4 && stream[4] == 0;
    if (!(huffman && (e.Error == StreamError::BadTree || onePair))) Check(!theirs);
    return;
  }
  Check(theirs && theirs->Out == ours.Bytes && int64_t(theirs->Used) == e.Consumed);
  Check(int64_t(ours.Bytes.size()) == e.Size && e.Consumed <= int64_t(stream.size()));

  // The stream needs every byte it is said to consume, and no more.
  const std::vector<uint8_t> exact(stream.begin(), stream.begin() + e.Consumed);
  const DecodedStream again = DecodeStream(exact);
  Check(again.Extent.Error == StreamError::None && again.Bytes == ours.Bytes);
  const std::vector<uint8_t> shorter(stream.begin(), stream.begin() + e.Consumed - 1);
  Check(DecodeStream(shorter).Extent.Error != StreamError::None);

  if (!IsWritableType(e.Type) || e.Size > kMostReencoded) return;
  const std::optional<std::vector<uint8_t>> made = EncodeStream(e.Type, ours.Bytes);
  Check(made.has_value());
  const DecodedStream back = DecodeStream(*made);
  Check(back.Extent.Error == StreamError::None && back.Bytes == ours.Bytes &&
        back.Extent.Consumed == int64_t(made->size()));
  const auto checked = test::ReferenceDecodeStream(*made);
  Check(checked && checked->Out == ours.Bytes);
  switch (e.Type) {
    case CompressionType::Lz77: Check(checked->SmallestDistance >= 2); break;
    // Only a last run cut below 3 by the size can make a stream a byte
    // shorter than the fewest bytes of whole runs and groups.
    case CompressionType::RunLength: Check(int64_t(made->size()) <= e.Consumed + 1); break;
    default: Check((4 + ((*made)[4] + 1) * 2) % 4 == 0 && made->size() % 4 == 0); break;
  }
}

}  // namespace vorbelle::fuzz
