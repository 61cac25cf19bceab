#pragma once
// Pictures for the picture file tests: bytes written by Qt's own writer, and
// hand-made BMP files of the kinds Qt does not write.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <vector>

#include "picture/indexed_picture.h"

namespace vorbelle::test {

inline std::vector<uint8_t> ToBytes(const QByteArray& b) { return {b.begin(), b.end()}; }

// The file Qt's writer makes of an image, in format "bmp", "png", "ppm"...
inline std::vector<uint8_t> QtWrite(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  return writer.write(image) ? ToBytes(bytes) : std::vector<uint8_t>{};
}

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file as a writer would lay it out: file header, an information header
// of infoSize bytes (40, 108 or 124; the old 12-byte one has other fields), `extra` bytes after it (bit masks), the
// colour table (blue, green, red, 0) and the pixel data exactly as given.
inline std::vector<uint8_t> HandMadeBmp(int32_t width, int32_t height, int bits,
                                        uint32_t compression, const std::vector<RgbQuad>& colours,
                                        const std::vector<uint8_t>& data, uint32_t infoSize = 40,
                                        const std::vector<uint8_t>& extra = {}) {
  if (infoSize < 40) return {};
  const size_t offset = 14 + infoSize + extra.size() + 4 * colours.size();
  std::vector<uint8_t> b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(offset + data.size()));
  Put32(b, 10, uint32_t(offset));
  Put32(b, 14, infoSize);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  Put16(b, 26, 1);
  Put16(b, 28, uint32_t(bits));
  Put32(b, 30, compression);
  Put32(b, 34, uint32_t(data.size()));
  Put32(b, 46, uint32_t(colours.size()));
  std::copy(extra.begin(), extra.end(), b.begin() + 14 + infoSize);
  for (size_t i = 0; i < colours.size(); ++i) {
    const size_t at = 14 + infoSize + extra.size() + 4 * i;
    b[at] = colours[i].rgbBlue;
    b[at + 1] = colours[i].rgbGreen;
    b[at + 2] = colours[i].rgbRed;
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace vorbelle::test
