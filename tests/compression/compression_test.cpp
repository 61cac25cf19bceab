// The compression streams: ours read back by a decoder written from the
// format alone, streams of simple encoders read by ours, streams made by
// hand, and every fault of a hostile stream refused.

#include "compression/compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compression/compression_samples.h"
#include "compression/reference_codecs.h"

namespace vorbelle {
namespace {

using test::Bytes;
using Type = CompressionType;

constexpr Type kWritable[] = {Type::Lz77, Type::RunLength, Type::Huffman4, Type::Huffman8};

// Decodes from a copy of exactly the stream's bytes, so that the sanitizers
// see any read past them.
DecodedStream Decode(const Bytes& stream, int64_t limit = MaxStreamSize) {
  const Bytes exact(stream);
  return DecodeStream(exact, limit);
}

void CheckWritten(Type type, const test::Sample& sample) {
  SCOPED_TRACE(std::string(CompressionTypeName(type)) + ", " + sample.Name);
  const std::optional<Bytes> stream = EncodeStream(type, sample.Data);
  ASSERT_TRUE(stream);
  const std::optional<test::ReferenceDecode> theirs = test::ReferenceDecodeStream(*stream);
  ASSERT_TRUE(theirs) << "the stream breaks the format";
  EXPECT_TRUE(theirs->Out == sample.Data);
  EXPECT_EQ(theirs->Used, stream->size()) << "bytes after the stream's end";

  const DecodedStream ours = Decode(*stream);
  EXPECT_EQ(ours.Extent.Error, StreamError::None);
  EXPECT_EQ(ours.Extent.Type, type);
  EXPECT_EQ(ours.Extent.Size, int64_t(sample.Data.size()));
  EXPECT_EQ(ours.Extent.Consumed, int64_t(stream->size()));
  EXPECT_TRUE(ours.Bytes == sample.Data);
  const StreamExtent measured = MeasureStream(*stream);
  EXPECT_EQ(measured.Error, StreamError::None);
  EXPECT_EQ(measured.Consumed, ours.Extent.Consumed);

  // No simple encoder does better.
  switch (type) {
    case Type::Lz77:
      EXPECT_GE(theirs->SmallestDistance, 2) << "a reference of distance 1";
      EXPECT_LE(stream->size(), test::GreedyLz77(sample.Data).size());
      break;
    case Type::RunLength:
      EXPECT_LE(stream->size(), test::GreedyRunLength(sample.Data).size());
      break;
    case Type::Huffman4:
    case Type::Huffman8:
      EXPECT_EQ((4 + ((*stream)[4] + 1) * 2) % 4, 0) << "the bit stream starts off a word";
      EXPECT_EQ(stream->size() % 4, 0u);
      EXPECT_LE(stream->size(), (type == Type::Huffman4 ? test::FlatHuffman4(sample.Data)
                                                         : test::ChainHuffman8(sample.Data))
                                    .size());
      break;
    default: break;
  }
}

TEST(CompressionStreams, OursAreReadBackByAnIndependentDecoder) {
  for (const test::Sample& sample : test::MadeSamples())
    for (const Type type : kWritable) CheckWritten(type, sample);
}

TEST(CompressionStreams, RealTilePagesAreReadBackByAnIndependentDecoder) {
  const std::vector<test::Sample> pages = test::RealTileSamples();
  if (pages.empty()) GTEST_SKIP() << "the folder of real images is absent";
  for (const test::Sample& sample : pages)
    for (const Type type : kWritable) CheckWritten(type, sample);
}

TEST(CompressionStreams, StreamsOfSimpleEncodersAreReadByOurs) {
  std::vector<test::Sample> samples = test::MadeSamples();
  for (test::Sample& page : test::RealTileSamples()) samples.push_back(page);
  for (const test::Sample& sample : samples) {
    std::vector<std::pair<const char*, Bytes>> streams = {
        {"greedy lz77", test::GreedyLz77(sample.Data)},
        {"greedy rle", test::GreedyRunLength(sample.Data)},
        {"flat huffman4", test::FlatHuffman4(sample.Data)},
        {"chain huffman8", test::ChainHuffman8(sample.Data)},
        {"diff8", test::Difference(sample.Data, 1)},
    };
    if (sample.Data.size() % 2 == 0) streams.push_back({"diff16", test::Difference(sample.Data, 2)});
    for (const auto& [name, stream] : streams) {
      SCOPED_TRACE(std::string(name) + ", " + sample.Name);
      const DecodedStream ours = Decode(stream);
      EXPECT_EQ(ours.Extent.Error, StreamError::None);
      EXPECT_TRUE(ours.Bytes == sample.Data);
      EXPECT_EQ(ours.Extent.Consumed, int64_t(stream.size()));
      EXPECT_EQ(MeasureStream(stream).Consumed, int64_t(stream.size()));
    }
  }
}

TEST(CompressionStreams, HandMadeStreamsDecodeAsWorkedOut) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes out;
    int64_t consumed;
  };
  const Case cases[] = {
      // Flag 0x20: two literals, then 0x30 0x01 = 6 bytes from 2 back, overlapping.
      {"lz77 overlapping reference", {0x10, 8, 0, 0, 0x20, 'A', 'B', 0x30, 0x01}, Bytes{'A', 'B', 'A', 'B', 'A', 'B', 'A', 'B'}, 9},
      // The size is reached after three of the flag's eight items.
      {"lz77 stops inside a flag", {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c', 0xFF, 0xFF}, Bytes{'a', 'b', 'c'}, 8},
      // Distance 1 is read (only our encoder never writes it): one A, then 3 more.
      {"lz77 distance one", {0x10, 4, 0, 0, 0x40, 'A', 0x00, 0x00}, Bytes{'A', 'A', 'A', 'A'}, 8},
      // A reference of 18 cut at the size of 5.
      {"lz77 reference cut at the size", {0x10, 5, 0, 0, 0x40, 'z', 0xF0, 0x00}, Bytes(5, 'z'), 8},
      {"lz77 empty", {0x10, 0, 0, 0}, Bytes{}, 4},
      // 0x81: x four times; 0x02: three literals.
      {"rle run and literals", {0x30, 7, 0, 0, 0x81, 'x', 0x02, 'a', 'b', 'c'}, Bytes{'x', 'x', 'x', 'x', 'a', 'b', 'c'}, 10},
      {"rle longest run", {0x30, 130, 0, 0, 0xFF, 7}, Bytes(130, 7), 6},
      {"rle literals cut at the size", {0x30, 2, 0, 0, 0x04, 'p', 'q', 'r'}, Bytes{'p', 'q'}, 7},
      // Tree: root 0xC0 (two leaves, offset 0) with leaves 5 and 0xA; bits
      // 0 1 0 0 give the nibbles 5 A 5 5, low nibble first: 0xA5 0x55.
      {"huffman4 two leaves", {0x24, 2, 0, 0, 0x01, 0xC0, 0x05, 0x0A, 0x00, 0x00, 0x00, 0x40}, Bytes{0xA5, 0x55}, 12},
      // Root 0x80: leaf 'a' at 2, node 0xC0 at 3 whose leaves 'b' 'c' are at
      // 4 and 5; codes a 0, b 10, c 11; "abca" is 0 10 11 0.
      {"huffman8 three leaves", {0x28, 4, 0, 0, 0x03, 0x80, 'a', 0xC0, 'b', 'c', 0, 0, 0x00, 0x00, 0x00, 0x58}, Bytes{'a', 'b', 'c', 'a'}, 16},
      {"diff8", {0x81, 4, 0, 0, 0x10, 0x01, 0xFF, 0x05}, Bytes{0x10, 0x11, 0x10, 0x15}, 8},
      {"diff16", {0x82, 4, 0, 0, 0x34, 0x12, 0xFF, 0xFF}, Bytes{0x34, 0x12, 0x33, 0x12}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedStream d = Decode(c.stream);
    EXPECT_EQ(d.Extent.Error, StreamError::None);
    EXPECT_TRUE(d.Bytes == c.out);
    EXPECT_EQ(d.Extent.Consumed, c.consumed);
    EXPECT_EQ(MeasureStream(c.stream).Consumed, c.consumed);
    // The reference decoder agrees, so the worked-out values are the format's.
    const auto theirs = test::ReferenceDecodeStream(c.stream);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->Out == c.out);
  }
}

TEST(CompressionStreams, HostileStreamsAreRefused) {
  struct Case {
    const char* what;
    Bytes stream;
    StreamError error;
    int64_t limit = MaxStreamSize;
  };
  Bytes bigClaim = test::Header(0x10, 0xFFFFFF);
  bigClaim.resize(64, 0);
  const Case cases[] = {
      {"nothing", {}, StreamError::NoHeader},
      {"three bytes", {0x10, 0, 0}, StreamError::NoHeader},
      {"unknown type", {0x11, 1, 0, 0, 0, 0}, StreamError::NoHeader},
      {"size over the limit", {0x10, 0x01, 0x00, 0x10, 0x00}, StreamError::TooLarge, 0x100000},
      {"16 MiB claimed by 64 bytes", bigClaim, StreamError::Truncated},
      {"lz77 ends before its size", {0x10, 8, 0, 0, 0x00, 'a', 'b', 'c'}, StreamError::Truncated},
      {"lz77 without its flag", {0x10, 1, 0, 0}, StreamError::Truncated},
      {"lz77 first item a reference", {0x10, 8, 0, 0, 0x80, 0x00, 0x00, 0, 0, 0, 0}, StreamError::BeforeStart},
      {"lz77 reference before the start", {0x10, 8, 0, 0, 0x40, 'A', 0x00, 0x01, 0, 0, 0, 0}, StreamError::BeforeStart},
      {"lz77 reference cut by the end", {0x10, 8, 0, 0, 0x40, 'A', 0x00}, StreamError::Truncated},
      {"rle run without its byte", {0x30, 5, 0, 0, 0x82}, StreamError::Truncated},
      {"rle literals past the end", {0x30, 5, 0, 0, 0x04, 'a', 'b'}, StreamError::Truncated},
      {"huffman without its tree size", {0x28, 0, 0, 0}, StreamError::Truncated},
      {"huffman tree past the end", {0x28, 1, 0, 0, 0x07, 0xC0, 1, 2, 0, 0, 0, 0}, StreamError::Truncated},
      {"huffman root pointing outside", {0x28, 1, 0, 0, 0x01, 0xC1, 1, 2, 0, 0, 0, 0}, StreamError::BadTree},
      {"huffman node pointing outside", {0x28, 4, 0, 0, 0x03, 0x80, 'a', 0xC2, 'b', 'c', 0, 0, 0, 0, 0, 0x58}, StreamError::BadTree},
      // No symbol to read, but a tree of one pair points outside and no sound tree is so short.
      {"huffman of nothing with one pair", {0x24, 0, 0, 0, 0x00, 0x00, 0x01}, StreamError::Truncated},
      {"huffman one pair only", {0x28, 1, 0, 0, 0x00, 0xC0, 0, 0, 0, 0, 0, 0}, StreamError::BadTree},
      // Twenty 'c's of two bits each need two words; there is one.
      {"huffman bits end before the size", {0x28, 20, 0, 0, 0x03, 0x80, 'a', 0xC0, 'b', 'c', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, StreamError::Truncated},
      {"diff8 past the end", {0x81, 4, 0, 0, 1, 2, 3}, StreamError::Truncated},
      {"diff16 of an odd size", {0x82, 3, 0, 0, 1, 2, 3}, StreamError::OddSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedStream d = Decode(c.stream, c.limit);
    EXPECT_EQ(d.Extent.Error, c.error);
    EXPECT_EQ(d.Extent.Consumed, 0);
    EXPECT_TRUE(d.Bytes.empty());
    const Bytes exact(c.stream);
    EXPECT_EQ(MeasureStream(exact, c.limit).Error, c.error);
    if (c.stream.size() >= 4 && c.stream[0] != 0x11) {
      EXPECT_EQ(d.Extent.Type, *TypeOfByte(c.stream[0]));
      EXPECT_EQ(d.Extent.Size, test::HeaderSize(c.stream));
    }
  }
}

TEST(CompressionStreams, TheLimitIsTheLargestSizeTaken) {
  const Bytes stream = *EncodeStream(Type::Lz77, Bytes(300, 9));
  EXPECT_EQ(Decode(stream, 300).Extent.Error, StreamError::None);
  EXPECT_EQ(Decode(stream, 299).Extent.Error, StreamError::TooLarge);
}

TEST(CompressionStreams, TheOptimalParsesBeatTheGreedyOnes) {
  // Greedy LZ77 takes "abc" (3) and then "defghijklmnopqrs" (16): two
  // references. Taking 'a' as a literal leaves "bcdefghijklmnopqrs", 18 bytes
  // that also came before: one literal and one reference, a byte less.
  const std::string text = "abcZ" "QbcdefghijklmnopqrsQ" "abcdefghijklmnopqrs";
  const Bytes lz(text.begin(), text.end());
  EXPECT_LT(EncodeStream(Type::Lz77, lz)->size(), test::GreedyLz77(lz).size());
  // 132 equal bytes: runs of 129 and 3 (4 bytes), not 130 and two literals (5).
  const Bytes run(132, 4);
  EXPECT_EQ(EncodeStream(Type::RunLength, run)->size(), 4u + 4u);
  EXPECT_EQ(test::GreedyRunLength(run).size(), 4u + 5u);
}

TEST(CompressionStreams, Lz77StreamsHaveTheFewestBytesAnyParseGives) {
  std::vector<test::Sample> samples;
  for (const test::Sample& s : test::MadeSamples())
    if (s.Data.size() <= 600) samples.push_back(s);
  const std::vector<test::Sample> pages = test::RealTileSamples();
  for (const test::Sample& page : pages)
    samples.push_back({page.Name + ", first 256 bytes", Bytes(page.Data.begin(), page.Data.begin() + 256)});
  samples.push_back({"random", test::RandomBytes(300, 21)});
  // Few byte values make long chains of short matches, and the longest
  // match is then often deep in them or only a few bytes back.
  struct Few {
    const char* name;
    uint32_t seed;
    size_t size;
    uint8_t (*value)(uint8_t random);
  };
  const Few fews[] = {
      {"random of two nibbles", 22, 400, [](uint8_t r) { return uint8_t(r & 0x11); }},
      {"random bits", 23, 700, [](uint8_t r) { return uint8_t(r & 1); }},
      {"random of three values", 24, 600, [](uint8_t r) { return uint8_t(r % 3); }},
      {"sparse pixels", 25, 700, [](uint8_t r) { return uint8_t(r < 26 ? 1 + r % 3 : 0); }},
  };
  for (const Few& f : fews) {
    Bytes b = test::RandomBytes(f.size, f.seed);
    for (uint8_t& x : b) x = f.value(x);
    samples.push_back({f.name, b});
  }
  for (const test::Sample& s : samples) {
    SCOPED_TRACE(s.Name);
    EXPECT_EQ(EncodeStream(Type::Lz77, s.Data)->size(), test::FewestLz77Bytes(s.Data));
  }
}

TEST(CompressionStreams, NoReferenceOfDistanceOneEvenWhereItWouldBeShorter) {
  // One byte repeated: distance 1 would do it all; distance 2 must start
  // after two literals.
  for (const size_t n : {2, 3, 4, 5, 20, 21, 1000}) {
    SCOPED_TRACE(n);
    const Bytes same(n, 0xEE);
    const Bytes stream = *EncodeStream(Type::Lz77, same);
    const auto theirs = test::ReferenceDecodeStream(stream);
    ASSERT_TRUE(theirs);
    EXPECT_TRUE(theirs->Out == same);
    EXPECT_GE(theirs->SmallestDistance, 2);
  }
}

TEST(CompressionStreams, OnlyTheWritableTypesAreEncoded) {
  EXPECT_FALSE(EncodeStream(Type::Difference8, Bytes(16, 1)));
  EXPECT_FALSE(EncodeStream(Type::Difference16, Bytes(16, 1)));
  EXPECT_FALSE(EncodeStream(Type::Lz77, Bytes(size_t(MaxStreamSize) + 1, 0)));
}

TEST(CompressionTypes, NamesAndTypeBytes) {
  struct Case {
    Type type;
    uint8_t byte;
    const char* name;
    bool writable;
  };
  const Case cases[] = {
      {Type::Lz77, 0x10, "lz77", true},         {Type::RunLength, 0x30, "rle", true},
      {Type::Huffman4, 0x24, "huffman4", true}, {Type::Huffman8, 0x28, "huffman8", true},
      {Type::Difference8, 0x81, "diff8", false}, {Type::Difference16, 0x82, "diff16", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TypeByte(c.type), c.byte);
    EXPECT_EQ(TypeOfByte(c.byte), c.type);
    EXPECT_STREQ(CompressionTypeName(c.type), c.name);
    EXPECT_EQ(CompressionTypeOfName(c.name), c.type);
    std::string upper = c.name;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(CompressionTypeOfName(upper), c.type);
    EXPECT_EQ(IsWritableType(c.type), c.writable);
  }
  for (const int byte : {0x00, 0x11, 0x20, 0x2F, 0x80, 0x83, 0xFF})
    EXPECT_FALSE(TypeOfByte(uint8_t(byte))) << byte;
  EXPECT_FALSE(CompressionTypeOfName("lz"));
  EXPECT_FALSE(CompressionTypeOfName(""));
  EXPECT_STREQ(CompressionTypeNameList(), "lz77, rle, huffman4, huffman8, diff8, diff16");
}

}  // namespace
}  // namespace vorbelle
