#include "picture/picture_write_gui.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>

#include "image/system_error.h"
#include "picture/bmp_write.h"

namespace vorbelle {
namespace {

constexpr const char* kNoPixels = "η εικόνα δεν έχει pixels";

}  // namespace

EncodedPicture WritePng8(const IndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height))
    return {false, {}, kNoPixels};
  if (picture.Width > LargestPngSide || picture.Height > LargestPngSide)
    return {false, {}, "μια εικόνα PNG έχει έως 1.000.000 pixels σε πλάτος και σε ύψος"};
  QImage image(picture.Width, picture.Height, QImage::Format_Indexed8);
  if (image.isNull()) return {false, {}, SystemErrorText(ENOMEM)};
  QList<QRgb> table;
  table.reserve(256);
  for (const RgbQuad& c : picture.Colours) table.append(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  // All 256 entries go into the PLTE chunk, with 8 bits per pixel. Only a table
  // that is exactly the grey ramp 0..255 makes Qt write an 8-bit grey PNG
  // instead, whose levels are the indexes; an exported block's table never is
  // one, as its entries from 16 on are black.
  image.setColorTable(table);
  for (int y = 0; y < picture.Height; ++y)
    std::memcpy(image.scanLine(y), picture.Pixels.data() + size_t(y) * size_t(picture.Width),
                size_t(picture.Width));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {false, {}, writer.errorString().toStdString()};
  return {true, std::vector<uint8_t>(bytes.begin(), bytes.end()), {}};
}

EncodedPicture EncodePicture(const IndexedPicture& picture, PictureFormat format) {
  if (format == PictureFormat::Png) return WritePng8(picture);
  std::vector<uint8_t> bytes = WriteBmp8(picture);
  if (bytes.empty()) return {false, {}, kNoPixels};
  return {true, std::move(bytes), {}};
}

}  // namespace vorbelle
