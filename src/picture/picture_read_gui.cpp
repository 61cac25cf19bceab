#include "picture/picture_read_gui.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "image/read_whole_file.h"
#include "image/system_error.h"
#include "picture/png_chunks.h"

namespace vorbelle {
namespace {

using Status = PictureReadResult::Status;

PictureReadResult Failed(std::string reason) { return {Status::Failed, {}, std::move(reason)}; }

constexpr const char* kUnknownFormat = "άγνωστη μορφή εικόνας";

// The reader's own reasons are English sentences; the messages around them are Greek.
std::string ReasonOf(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::UnsupportedFormatError: return kUnknownFormat;
    case QImageReader::DeviceError: return "σφάλμα στην ανάγνωση του αρχείου";
    case QImageReader::InvalidDataError: return "τα δεδομένα της εικόνας είναι άκυρα";
    default: return "η εικόνα δεν διαβάζεται";
  }
}

uint32_t Little32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

uint32_t Big32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
         uint32_t(b[at + 3]);
}

// Qt refuses a picture whose header gives it no width or no height as
// unreadable; to the user it is an empty picture.
bool DeclaresNoPixels(std::span<const uint8_t> b) {
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    if (Little32(b, 14) == 12)  // the old 12-byte header: 16-bit sizes
      return (b[18] | b[19] << 8) == 0 || (b[20] | b[21] << 8) == 0;
    return Little32(b, 18) == 0 || Little32(b, 22) == 0;
  }
  static constexpr uint8_t kPngStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                          0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (b.size() >= 24 && std::memcmp(b.data(), kPngStart, sizeof kPngStart) == 0)
    return Big32(b, 16) == 0 || Big32(b, 20) == 0;
  return false;
}

// Qt's BMP reader stops at the file's end without a word and hands back the
// picture with the rows it never read made up, not taken from the file. An
// uncompressed bitmap's size says how many bytes its rows take, so one that
// ends before them is refused here. A run-length encoded one has no such size
// (a short stream leaves colour 0, see ZeroedImageFor), but one whose pixels
// would start at or past the file's end has none at all: Qt would read
// whatever follows the colour table instead.
bool EndsBeforeItsPixels(std::span<const uint8_t> b) {
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t header = Little32(b, 14);
  const uint64_t start = std::max<uint64_t>(Little32(b, 10), 14 + uint64_t(header));
  if (start >= b.size()) return true;
  uint64_t width, height, bits;
  if (header < 40) {  // the old header's 16-bit sizes, which Qt also reads for shorter ones
    if (b.size() < 26) return true;
    width = uint64_t(b[18] | b[19] << 8);
    height = uint64_t(b[20] | b[21] << 8);
    bits = uint64_t(b[24] | b[25] << 8);
  } else {
    if (b.size() < 34) return true;
    const uint32_t compression = Little32(b, 30);
    constexpr uint32_t kBitFields = 3, kAlphaBitFields = 6;
    if (compression != BI_RGB && compression != kBitFields && compression != kAlphaBitFields)
      return false;
    const auto signedWidth = int32_t(Little32(b, 18));
    const auto signedHeight = int32_t(Little32(b, 22));
    if (signedWidth <= 0) return false;  // Qt refuses those itself
    width = uint64_t(signedWidth);
    height = signedHeight < 0 ? uint64_t(-int64_t(signedHeight)) : uint64_t(signedHeight);
    bits = uint64_t(b[28] | b[29] << 8);
  }
  const uint64_t stride = (width * bits + 31) / 32 * 4;  // rows are padded to 4 bytes
  return stride != 0 && height > (b.size() - start) / stride;
}

// Qt's BMP reader makes colour 0 of a two-colour bitmap the lighter one,
// inverting the pixels when the file has them the other way round. Here the
// file's indexes are what counts: this puts them back.
void KeepTheFilesTwoColourOrder(QImage& image, std::span<const uint8_t> b) {
  if (image.format() != QImage::Format_Mono || image.colorCount() != 2 || b.size() < 18) return;
  const uint32_t header = Little32(b, 14);
  const size_t entrySize = header == 12 ? 3 : 4;  // the old header's entries have no fourth byte
  const size_t table = 14 + size_t(header);
  if (header > b.size() || b.size() < table + 2 * entrySize) return;
  const auto fileColour = [&](size_t i) {
    const uint8_t* e = b.data() + table + i * entrySize;
    return qRgb(e[2], e[1], e[0]);
  };
  const auto same = [](QRgb a, QRgb c) { return (a & 0xFFFFFF) == (c & 0xFFFFFF); };
  if (same(image.color(0), fileColour(0)) || !same(image.color(0), fileColour(1)) ||
      !same(image.color(1), fileColour(0)))
    return;
  image.invertPixels();
  image.setColorTable({image.color(1), image.color(0)});
}

// Qt leaves the pixels that an RLE bitmap does not set (a delta, an early end,
// a stream cut short) as whatever its memory held. It fills an image of the
// right size and format that it is handed instead, so one of zeros makes those
// pixels colour 0. Beyond the reader's allocation limit Qt refuses the picture
// itself, and nothing is made here.
QImage ZeroedImageFor(QImageReader& reader) {
  const QSize size = reader.size();
  const QImage::Format format = reader.imageFormat();
  if (!size.isValid() || size.isEmpty() || format == QImage::Format_Invalid) return {};
  const qint64 bytes = qint64(size.width()) * qint64(size.height()) *
                       QImage::toPixelFormat(format).bitsPerPixel() / 8;
  const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;  // 0: none
  if (limit > 0 && bytes > limit) return {};
  QImage image(size, format);
  if (!image.isNull()) image.fill(0);
  return image;
}

// Qt's picture as one byte per pixel and a colour table.
QImage AsIndexes(const QImage& image, std::span<const RgbQuad> trueColourPalette) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: return image.convertToFormat(QImage::Format_Indexed8);
    default: break;
  }
  // Alpha would only weigh in the colour distance: what shows is the colour.
  const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
  if (trueColourPalette.empty()) return opaque.convertToFormat(QImage::Format_Indexed8);
  QList<QRgb> table;
  table.reserve(qsizetype(trueColourPalette.size()));
  for (const RgbQuad& c : trueColourPalette) table.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  return opaque.convertToFormat(QImage::Format_Indexed8, table);
}

}  // namespace

PictureReadResult ReadPicture(std::span<const uint8_t> bytes,
                              std::span<const RgbQuad> trueColourPalette) {
  if (bytes.empty() || DeclaresNoPixels(bytes)) return {Status::Empty, {}, {}};
  QBuffer buffer;
  buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                         qsizetype(bytes.size())));
  buffer.open(QIODevice::ReadOnly);
  // Only the two kinds of file the program offers: Qt's other readers stay
  // out of reach of files from outside.
  const QByteArray format = QImageReader::imageFormat(&buffer);
  if (format != "bmp" && format != "png") return Failed(kUnknownFormat);
  if (format == "bmp" && EndsBeforeItsPixels(bytes))
    return Failed("το αρχείο τελειώνει πριν από τα pixels της εικόνας");
  // A PNG chunk's length is the reader's to allocate: a few bytes of text
  // chunk claiming gigabytes would be taken at their word.
  std::optional<std::vector<uint8_t>> pixelChunks;
  if (format == "png") {
    pixelChunks = PngPixelChunks(bytes);
    if (!pixelChunks) return Failed("το αρχείο τελειώνει πριν από τα pixels της εικόνας");
    buffer.close();
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(pixelChunks->data()),
                                           qsizetype(pixelChunks->size())));
    buffer.open(QIODevice::ReadOnly);
  }
  buffer.seek(0);
  QImageReader reader(&buffer, format);
  QImage image = ZeroedImageFor(reader);
  if (!reader.read(&image)) return Failed(ReasonOf(reader.error()));
  if (image.isNull()) return {Status::Empty, {}, {}};
  if (format == "bmp") KeepTheFilesTwoColourOrder(image, bytes);

  try {
    const QImage indexed = AsIndexes(image, trueColourPalette);
    if (indexed.isNull()) return Failed(SystemErrorText(ENOMEM));
    PictureReadResult result{Status::Ok, {}, {}};
    IndexedPicture& picture = result.picture;
    picture.Width = indexed.width();
    picture.Height = indexed.height();
    picture.Pixels.resize(size_t(picture.Width) * size_t(picture.Height));
    for (int y = 0; y < picture.Height; ++y)
      std::memcpy(picture.Pixels.data() + size_t(y) * size_t(picture.Width), indexed.constScanLine(y),
                  size_t(picture.Width));
    const int colours = std::min(indexed.colorCount(), 256);
    for (int i = 0; i < colours; ++i) {
      const QRgb c = indexed.color(i);
      picture.Colours[size_t(i)] = {uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c)), 0};
    }
    return result;
  } catch (const std::bad_alloc&) {
    return Failed(SystemErrorText(ENOMEM));
  }
}

PictureReadResult ReadPictureFile(const std::string& path,
                                  std::span<const RgbQuad> trueColourPalette) {
  const ReadResult read = ReadWholeFile(path);
  if (read.status != ReadResult::Status::Ok) return Failed(read.error);
  return ReadPicture(read.bytes, trueColourPalette);
}

}  // namespace vorbelle
