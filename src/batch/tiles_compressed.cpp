/*
 * Connects the batch tool to the compression code: it decompresses the stream at an offset, writes
 * changed bytes back in its place, and lists the blocks of an image. A caller reads first, edits
 * the bytes, and then hands them back with the Length it was given, which tells the writer how
 * long the old stream was. Failures come back as finished message texts, and an empty text means
 * success.
 */
#include "batch/tiles_compressed.h"

#include <cstdio>

#include "batch/tiles_block.h"
#include "compression/block_finder.h"
#include "compression/block_write.h"
#include "compression/stream_error_text.h"

namespace vorbelle {
namespace {

std::string StreamNamed(int64_t offset, CompressionType type) {
  return "η ροή " + std::string(CompressionTypeName(type)) + " στη θέση " +
         TilesPositionText(offset);
}

// Pads to two digits, so 5 becomes 0x05 and 16 becomes 0x10.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

std::string InTilesStream(int64_t offset, CompressionType type) {
  return "στα αποσυμπιεσμένα bytes της ροής " + std::string(CompressionTypeName(type)) +
         " στη θέση " + TilesPositionText(offset) + ": ";
}

TilesStream ReadTilesStream(std::span<const uint8_t> image, int64_t offset, CompressionType type) {
  TilesStream result;
  const int64_t size = int64_t(image.size());
  // An offset equal to the size is refused too, since the byte there is read next; an empty image
  // therefore refuses every offset.
  if (offset < 0 || offset >= size) {
    result.Error = TilesPastTheEndText(offset, size);
    return result;
  }
  const uint8_t first = image[size_t(offset)];
  // DecodeStream is not told which type is expected, so a stream of another type has to be turned
  // away here. The message names that other type when the byte belongs to one.
  if (first != TypeByte(type)) {
    const std::optional<CompressionType> other = TypeOfByte(first);
    result.Error = "στη θέση " + TilesPositionText(offset) + " δεν αρχίζει ροή " +
                   CompressionTypeName(type) + ": το πρώτο byte είναι " + Hex(first) +
                   (other ? std::string(", ροή ") + CompressionTypeName(*other)
                          : std::string(", κανενός τύπου")) +
                   ", όχι " + Hex(TypeByte(type));
    return result;
  }
  DecodedStream decoded = DecodeStream(image.subspan(size_t(offset)));
  const StreamExtent& e = decoded.Extent;
  if (e.Error != StreamError::None) {
    result.Error = StreamNamed(offset, type) + " " + StreamErrorText(e, MaxStreamSize);
    return result;
  }
  // Only Bytes is moved out; Extent, which e refers to, stays intact and can still be read on the
  // next line.
  result.Bytes = std::move(decoded.Bytes);
  // This counts compressed bytes taken from the image, and WriteTilesStream needs it later as
  // oldLength.
  result.Length = e.Consumed;
  return result;
}

std::string WriteTilesStream(std::span<uint8_t> image, int64_t offset, CompressionType type,
                             int64_t oldLength, std::span<const uint8_t> bytes) {
  const BlockWrite w = WriteBackBlock(image, offset, type, oldLength, bytes);
  const std::string stream = "η νέα ροή " + std::string(CompressionTypeName(type));
  // An error value without a case here would reach the final return and pass for a successful
  // write, so a new one needs its own case.
  switch (w.Error) {
    case BlockWriteError::None: return "";
    case BlockWriteError::DoesNotFit:
      // The three numbers belong together: a Length of 120 against a Room of 100 goes with an Over
      // of 20.
      return stream + " έχει " + std::to_string(w.Length) + " bytes, " + std::to_string(w.Over) +
             " περισσότερα από τα " + std::to_string(w.Room) + " που πιάνει η παλιά στη θέση " +
             TilesPositionText(offset) + ", και δεν χωράει· το ROM δεν άλλαξε";
    case BlockWriteError::ReadOnlyType:
      return std::string("τα φίλτρα διαφορών μόνο διαβάζονται");
    case BlockWriteError::TooLarge:
      return stream + " θα είχε περισσότερα από " + std::to_string(MaxStreamSize) + " bytes";
    case BlockWriteError::OutsideImage: return TilesPastTheEndText(offset, int64_t(image.size()));
    case BlockWriteError::NoTree:
      return stream + " δεν γράφεται: δεν βρέθηκε δέντρο Huffman μέσα στα όρια της μορφής";
  }
  return "";
}

std::string ListTilesBlocks(std::span<const uint8_t> image, TTileFormat f,
                            std::optional<CompressionType> type) {
  // The tile size is passed so that the search can keep to blocks of whole tiles; a given type
  // narrows the mask to its one bit.
  const BlockList all = FindAllBlocks(image, FormatInfo(f).BytesPerTile, {},
                                      type ? TypeBit(*type) : AllCompressionTypes);
  std::string lines;
  for (const FoundBlock& b : all.Blocks) {
    char offset[32];
    // Offsets are padded to eight digits so that the columns line up: 0x1234 prints as 0x00001234.
    std::snprintf(offset, sizeof offset, "0x%08llX", static_cast<unsigned long long>(b.Offset));
    lines += std::string(offset) + " " + CompressionTypeName(b.Type) + " " +
             std::to_string(b.Length) + " " + std::to_string(b.Size) + "\n";
  }
  return lines;
}

}  // namespace vorbelle
