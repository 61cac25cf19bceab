/*
 * Maps stream types to their header bytes and names, and sends each stream to the codec of its
 * type. MeasureStream and DecodeStream share ReadHeader and then DecodeData, whose template flag
 * says whether output is written, so both go through the same checks. EncodeStream writes the
 * header and lets the codec append its data to the same vector. Failures come back as a
 * StreamError or nullopt.
 */
#include "compression/compression.h"

#include <array>
#include <string>

#include "compression/stream_codecs.h"
#include "image/file_name.h"

namespace vorbelle {
namespace {

struct TypeInfo {
  uint8_t Byte;
  const char* Name;
};

// Info indexes this table by the enum's value, so the rows must stay in CompressionType order.
constexpr std::array<TypeInfo, CompressionTypeCount> kTypes = {{
    {0x10, "lz77"},
    {0x30, "rle"},
    {0x24, "huffman4"},
    {0x28, "huffman8"},
    {0x81, "diff8"},
    {0x82, "diff16"},
}};

const TypeInfo& Info(CompressionType t) { return kTypes[size_t(t)]; }

// The header's type and size, or the error that stops the stream before its
// data: a size over the limit, or more than the bytes given could decode to
// (so no room is ever made for it).
StreamExtent ReadHeader(std::span<const uint8_t> bytes, int64_t limit) {
  // Starts with Error as NoHeader, which the two early returns below leave in place.
  StreamExtent extent;
  if (bytes.size() < size_t(StreamHeaderSize)) return extent;
  const std::optional<CompressionType> type = TypeOfByte(bytes[0]);
  if (!type) return extent;
  extent.Type = *type;
  // Type and Size are set before the checks, so a TooLarge or Truncated result still tells what
  // the header states.
  extent.Size = int64_t(bytes[1]) | int64_t(bytes[2]) << 8 | int64_t(bytes[3]) << 16;
  if (extent.Size > limit)
    extent.Error = StreamError::TooLarge;
  else if (ShortestStreamLength(extent.Type, extent.Size) > int64_t(bytes.size()))
    extent.Error = StreamError::Truncated;
  else
    extent.Error = StreamError::None;
  return extent;
}

// With kWrite false the caller passes a null `out`, so a codec may touch it only when kWrite is
// true.
template <bool kWrite>
StreamError DecodeData(std::span<const uint8_t> bytes, const StreamExtent& extent, uint8_t* out,
                       int64_t& consumed) {
  const int64_t size = extent.Size;
  switch (extent.Type) {
    case CompressionType::Lz77: return DecodeLz77<kWrite>(bytes, size, out, consumed);
    case CompressionType::RunLength: return DecodeRunLength<kWrite>(bytes, size, out, consumed);
    case CompressionType::Huffman4: return DecodeHuffman<kWrite>(bytes, size, 4, out, consumed);
    case CompressionType::Huffman8: return DecodeHuffman<kWrite>(bytes, size, 8, out, consumed);
    case CompressionType::Difference8:
      return DecodeDifference<kWrite>(bytes, size, 1, out, consumed);
    case CompressionType::Difference16:
      return DecodeDifference<kWrite>(bytes, size, 2, out, consumed);
  }
  return StreamError::NoHeader;
}

}  // namespace

uint8_t TypeByte(CompressionType t) { return Info(t).Byte; }

std::optional<CompressionType> TypeOfByte(uint8_t typeByte) {
  for (int t = 0; t < CompressionTypeCount; ++t)
    if (kTypes[size_t(t)].Byte == typeByte) return CompressionType(t);
  return std::nullopt;
}

const char* CompressionTypeName(CompressionType t) { return Info(t).Name; }

std::optional<CompressionType> CompressionTypeOfName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (int t = 0; t < CompressionTypeCount; ++t)
    if (upper == UpperAscii(kTypes[size_t(t)].Name)) return CompressionType(t);
  return std::nullopt;
}

const char* CompressionTypeNameList() {
  // Built once on the first call and kept until the program ends, so the returned pointer stays
  // valid.
  static const std::string list = [] {
    std::string joined;
    for (const TypeInfo& t : kTypes) joined += (joined.empty() ? "" : ", ") + std::string(t.Name);
    return joined;
  }();
  return list.c_str();
}

bool IsWritableType(CompressionType t) {
  return t != CompressionType::Difference8 && t != CompressionType::Difference16;
}

// Divisions round up, since a bound that is too high would reject sound streams. For LZ77, 18
// bytes need 4 + 2 = 6 and 19 need 7.
int64_t ShortestStreamLength(CompressionType t, int64_t size) {
  switch (t) {
    // Two bytes make at most 18 by reference; a literal makes one.
    case CompressionType::Lz77: return StreamHeaderSize + (size + 8) / 9;
    // Two bytes make at most 130 in a run.
    case CompressionType::RunLength: return StreamHeaderSize + (size + 64) / 65;
    // A tree of at least two pairs (the root and its two children), and one
    // bit per symbol read in whole words.
    case CompressionType::Huffman4:
    case CompressionType::Huffman8: {
      // For 32 bytes, Huffman4 has 64 symbols and needs 4 + 4 + 8 = 16 bytes; Huffman8 has 32
      // symbols and needs 12.
      const int64_t symbols = size * 8 / (t == CompressionType::Huffman4 ? 4 : 8);
      return StreamHeaderSize + 4 + (symbols + 31) / 32 * 4;
    }
    case CompressionType::Difference8:
    case CompressionType::Difference16: return StreamHeaderSize + size;
  }
  return StreamHeaderSize;
}

StreamExtent MeasureStream(std::span<const uint8_t> bytes, int64_t limit) {
  StreamExtent extent = ReadHeader(bytes, limit);
  if (extent.Error != StreamError::None) return extent;
  // The last argument is a field of the same extent that is passed by const reference; DecodeData
  // copies Size before a codec stores the length.
  extent.Error = DecodeData<false>(bytes, extent, nullptr, extent.Consumed);
  if (extent.Error != StreamError::None) extent.Consumed = 0;
  return extent;
}

DecodedStream DecodeStream(std::span<const uint8_t> bytes, int64_t limit) {
  DecodedStream decoded;
  decoded.Extent = ReadHeader(bytes, limit);
  StreamExtent& extent = decoded.Extent;
  if (extent.Error != StreamError::None) return decoded;
  // ReadHeader has already held Size to the limit and to what the input could decode to, so a
  // false header cannot force a large allocation.
  decoded.Bytes.resize(size_t(extent.Size));
  extent.Error = DecodeData<true>(bytes, extent, decoded.Bytes.data(), extent.Consumed);
  // A codec can fail halfway, so the partial output is dropped and the length goes back to 0.
  if (extent.Error != StreamError::None) {
    extent.Consumed = 0;
    decoded.Bytes.clear();
    decoded.Bytes.shrink_to_fit();
  }
  return decoded;
}

std::optional<std::vector<uint8_t>> EncodeStream(CompressionType t, std::span<const uint8_t> data) {
  // A larger size would lose its top bits in the 24-bit header field below.
  if (!IsWritableType(t) || int64_t(data.size()) > MaxStreamSize) return std::nullopt;
  const uint32_t size = uint32_t(data.size());
  // The size goes low byte first: 0x1234 bytes are stored as 34 12 00.
  std::vector<uint8_t> stream = {TypeByte(t), uint8_t(size), uint8_t(size >> 8),
                                 uint8_t(size >> 16)};
  switch (t) {
    case CompressionType::Lz77: EncodeLz77(data, stream); break;
    case CompressionType::RunLength: EncodeRunLength(data, stream); break;
    case CompressionType::Huffman4:
    case CompressionType::Huffman8:
      if (!EncodeHuffman(data, t == CompressionType::Huffman4 ? 4 : 8, stream)) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  return stream;
}

}  // namespace vorbelle
