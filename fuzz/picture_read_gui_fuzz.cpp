// Feeds arbitrary bytes to the picture reader; whatever it reads must hold
// together, fill a tile bitmap, and survive being written as a BMP and as a PNG
// and read back unchanged.

#include <QImageReader>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "picture/bmp_write.h"
#include "picture/picture_read_gui.h"
#include "picture/picture_write_gui.h"
#include "picture/tile_picture.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Small pictures are enough to reach every branch, and keep each run quick.
constexpr int kAllocationLimitMb = 4;

const std::vector<RgbQuad> kRow = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};

bool SamePicture(const IndexedPicture& a, const IndexedPicture& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels &&
         std::memcmp(a.Colours.data(), b.Colours.data(), sizeof a.Colours) == 0;
}

void ReadAndRoundTrip(std::span<const uint8_t> bytes, std::span<const RgbQuad> palette) {
  const PictureReadResult r = ReadPicture(bytes, palette);
  if (r.status != PictureReadResult::Status::Ok) {
    Check(r.picture.Pixels.empty());
    Check((r.status == PictureReadResult::Status::Failed) == !r.error.empty());
    return;
  }
  const IndexedPicture& p = r.picture;
  Check(p.Width > 0 && p.Height > 0);
  Check(p.Pixels.size() == size_t(p.Width) * size_t(p.Height));
  for (const RgbQuad& c : p.Colours) Check(c.rgbReserved == 0);

  TTileBitmap tiles;
  if (TilesFromPicture(tiles, p, 8, 8)) {
    Check(tiles.ColCount == p.Width / 8 && tiles.RowCount == p.Height / 8);
    for (int32_t y = 0; y < tiles.PixelHeight(); ++y)
      Check(std::memcmp(tiles.Bits + size_t(y) * size_t(tiles.PixelWidth()),
                        p.Pixels.data() + size_t(y) * size_t(p.Width), size_t(tiles.PixelWidth())) == 0);
  } else {
    Check(p.Width < 8 || p.Height < 8);
  }

  // Read back at 8 bits a pixel, a picture Qt read at fewer may pass the
  // allocation limit set below, which the reader then rightly refuses.
  if (int64_t(p.Width) * p.Height > int64_t(kAllocationLimitMb) << 20) return;
  // Both files are paletted, so the palette to match to plays no part.
  const std::vector<uint8_t> bmp = WriteBmp8(p);
  const PictureReadResult fromBmp = ReadPicture(bmp, {});
  Check(fromBmp.status == PictureReadResult::Status::Ok && SamePicture(fromBmp.picture, p));
  const EncodedPicture png = WritePng8(p);
  if (p.Width > LargestPngSide || p.Height > LargestPngSide) {
    Check(!png.ok && !png.error.empty());
    return;
  }
  Check(png.ok);
  const PictureReadResult fromPng = ReadPicture(png.bytes, p.Colours);
  Check(fromPng.status == PictureReadResult::Status::Ok && SamePicture(fromPng.picture, p));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  QImageReader::setAllocationLimit(kAllocationLimitMb);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ReadAndRoundTrip(bytes, kRow);
  ReadAndRoundTrip(bytes, {});
  return 0;
}
