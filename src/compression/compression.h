#pragma once
// The Game Boy Advance BIOS compression streams: their types and names,
// decoding every one of them and encoding the four that can be written back.
//
// A stream is a 4-byte header (type byte, 24-bit little-endian decompressed
// size) and the data. Its length, here and in every result, counts the
// header and the data up to the last byte a decoder reads; the zero padding
// up to the next multiple of 4 that follows a stream in an image is not part
// of it (PaddedStreamLength gives it).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorbelle {

enum class CompressionType : uint8_t {
  Lz77,          // 0x10
  RunLength,     // 0x30
  Huffman4,      // 0x24, 4-bit symbols
  Huffman8,      // 0x28, 8-bit symbols
  Difference8,   // 0x81, read only
  Difference16,  // 0x82, read only
};

inline constexpr int CompressionTypeCount = 6;

// A set of types, one bit per CompressionType.
using CompressionTypes = uint32_t;

inline constexpr CompressionTypes TypeBit(CompressionType t) { return CompressionTypes{1} << int(t); }

inline constexpr CompressionTypes AllCompressionTypes = (CompressionTypes{1} << CompressionTypeCount) - 1;

// The largest decompressed size a header can state (24 bits).
inline constexpr int64_t MaxStreamSize = 0xFFFFFF;

// The type byte of a stream's header.
uint8_t TypeByte(CompressionType t);

// The type whose streams start with this byte, if any.
std::optional<CompressionType> TypeOfByte(uint8_t typeByte);

// The batch tool's name of a type: "lz77", "rle", "huffman4", "huffman8",
// "diff8", "diff16".
const char* CompressionTypeName(CompressionType t);

// The type of a name, in any letter case; nullopt for any other text.
std::optional<CompressionType> CompressionTypeOfName(std::string_view name);

// All the names, comma-separated, in CompressionType order.
const char* CompressionTypeNameList();

// Whether streams of this type can be written (the difference filters cannot).
bool IsWritableType(CompressionType t);

// The fewest bytes a sound stream of this type and decompressed size can have
// (header included): a bound that rejects a header cheaply, before decoding.
int64_t ShortestStreamLength(CompressionType t, int64_t size);

// A stream's length padded with zeros up to the next multiple of 4.
inline constexpr int64_t PaddedStreamLength(int64_t length) { return (length + 3) / 4 * 4; }

enum class StreamError : uint8_t {
  None,
  NoHeader,      // fewer than 4 bytes, or the type byte is none of the types
  TooLarge,      // the header states more than the limit the caller gave
  Truncated,     // the data ends before the stated size is reached
  BeforeStart,   // an LZ77 back-reference to before the start of the output
  BadTree,       // a Huffman tree with a node whose children lie outside it
  OddSize,       // a 16-bit difference filter whose size is not a whole number of units
};

// What a stream at the start of some bytes is, without its decompressed bytes.
struct StreamExtent {
  StreamError Error = StreamError::NoHeader;
  CompressionType Type = CompressionType::Lz77;  // valid when the header's type byte is known
  int64_t Size = 0;      // the decompressed size the header states
  int64_t Consumed = 0;  // the stream's length (header included, padding not); 0 on an error
};

struct DecodedStream {
  StreamExtent Extent;
  std::vector<uint8_t> Bytes;  // the decompressed bytes; empty on an error
};

// Decodes the stream at the start of `bytes`, reading nothing past them.
// A header stating more than `limit` bytes is refused before any is made.
DecodedStream DecodeStream(std::span<const uint8_t> bytes, int64_t limit = MaxStreamSize);

// Checks the stream at the start of `bytes` exactly as DecodeStream does and
// gives its type, size and length, without making the decompressed bytes.
StreamExtent MeasureStream(std::span<const uint8_t> bytes, int64_t limit = MaxStreamSize);

// Encodes bytes as a stream of a writable type, without padding: LZ77 with an
// optimal parse that never refers back by distance 1, run-length with an
// optimal split into runs and literal groups, Huffman with a tree built from
// the symbol counts. nullopt for a read-only type or more than MaxStreamSize
// bytes.
std::optional<std::vector<uint8_t>> EncodeStream(CompressionType t, std::span<const uint8_t> data);

}  // namespace vorbelle
