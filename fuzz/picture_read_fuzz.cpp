// Feeds arbitrary bytes to the picture reader with the program's own limits;
// whatever it reads must hold together, fill a tile bitmap, and survive being
// written as a BMP and as a PNG and read back unchanged. Whatever it refuses
// as too large must declare more pixels than the limit.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "picture/bmp_write.h"
#include "picture/picture_read.h"
#include "picture/picture_write.h"
#include "picture/png_write.h"
#include "picture/tile_picture.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The editor's limit (a 2048 x 2048 block) and the batch tool's.
constexpr int64_t kLimits[] = {int64_t{2048} * 2048, LargestPicturePixels};

const std::vector<RgbQuad> kRow = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};

bool SamePicture(const IndexedPicture& a, const IndexedPicture& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Pixels == b.Pixels &&
         std::memcmp(a.Colours.data(), b.Colours.data(), sizeof a.Colours) == 0;
}

void ReadAndRoundTrip(std::span<const uint8_t> bytes, std::span<const RgbQuad> palette, int64_t limit) {
  const PictureReadResult r = ReadPicture(bytes, palette, limit);
  if (r.status == PictureReadResult::Status::TooLarge) {
    Check(r.picture.Pixels.empty() && r.Width * r.Height > limit);
    return;
  }
  if (r.status != PictureReadResult::Status::Ok) {
    Check(r.picture.Pixels.empty());
    Check((r.status == PictureReadResult::Status::Failed) == !r.error.empty());
    return;
  }
  const IndexedPicture& p = r.picture;
  Check(p.Width > 0 && p.Height > 0 && int64_t(p.Width) * p.Height <= limit);
  Check(p.Pixels.size() == size_t(p.Width) * size_t(p.Height));
  Check(p.BitsPerPixel == 8);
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

  // Both files are paletted, so the palette to match to plays no part.
  const std::vector<uint8_t> bmp = WriteBmp8(p);
  const PictureReadResult fromBmp = ReadPicture(bmp, {}, limit);
  Check(fromBmp.status == PictureReadResult::Status::Ok && SamePicture(fromBmp.picture, p));
  const EncodedPicture png = WritePng(p);
  if (p.Width > LargestPngSide || p.Height > LargestPngSide) {
    Check(!png.ok && !png.error.empty());
    return;
  }
  Check(png.ok);
  const PictureReadResult fromPng = ReadPicture(png.bytes, p.Colours, limit);
  Check(fromPng.status == PictureReadResult::Status::Ok && SamePicture(fromPng.picture, p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  for (const int64_t limit : kLimits) {
    ReadAndRoundTrip(bytes, kRow, limit);
    ReadAndRoundTrip(bytes, {}, limit);
  }
  return 0;
}
