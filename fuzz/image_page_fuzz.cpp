// Opens an image of any bytes and any size as a view does: reads the file whole,
// then in every format takes the scroll minimum and range and decodes the first
// page, the last page and a page past the end with the view's own page decoder.
//
// Input: a size class, then one byte each for the columns and the rows, one for
// a run of zero bytes appended to the image (so that images can be larger than
// the input: up to a NES image with 255 CHR banks), then the image's own bytes.
// Decoding thirty pages of 64 x 64 tiles costs 64 times as much as thirty of
// 8 x 8, so pages take any size the view allows (8..64 columns and rows) only
// when the size class is 0xF0 or more, and 8..15 otherwise.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codec/decode.h"
#include "codec/tile_bitmap.h"
#include "codec/tile_format.h"
#include "image/read_whole_file.h"
#include "codec/image_blocks.h"
#include "view/scroll_range.h"

namespace {

using namespace vorbelle;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The checker's own loops need no coverage: it would only slow every input.
#define VORBELLE_CHECKER __attribute__((no_sanitize("coverage")))

constexpr size_t kHeaderSize = 4;
constexpr int32_t kTileSize = 8;

int32_t PageSide(bool anySize, uint8_t b) { return 8 + b % (anySize ? 57 : 8); }

// Zero bytes appended for the fourth input byte: none below 0xC0, then growing
// to 2.25 MB, so that most images stay cheap to read.
size_t TailLength(uint8_t t) {
  if (t < 0xC0) return 0;
  const size_t u = t - 0xC0;
  return u * u * u * 9;
}

VORBELLE_CHECKER bool AllZero(const uint8_t* p, size_t n) {
  static const std::vector<uint8_t> zeros(1 << 16, 0);
  while (n > 0) {
    const size_t chunk = std::min(n, zeros.size());
    if (std::memcmp(p, zeros.data(), chunk) != 0) return false;
    p += chunk;
    n -= chunk;
  }
  return true;
}

// The file the image is written to: in memory, opened again by its /proc name.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("image_page_fuzz", MFD_CLOEXEC)) {
    Check(fd_ >= 0);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& Write(std::span<const uint8_t> bytes, size_t tail) {
    Check(ftruncate(fd_, 0) == 0);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
      Check(n > 0);
      done += size_t(n);
    }
    Check(ftruncate(fd_, off_t(bytes.size() + tail)) == 0);
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

// The tile that starts `start` bytes into the image decoded alone, bytes past the end taken as zeros.
VORBELLE_CHECKER void DecodeOneTile(std::span<const uint8_t> image, int64_t start, TTileFormat f,
                                    TTileBitmap& cell, std::vector<uint8_t>& tile) {
  tile.assign(size_t(FormatInfo(f).BytesPerTile), 0);
  const int64_t inside = std::clamp<int64_t>(int64_t(image.size()) - start, 0, int64_t(tile.size()));
  if (inside > 0) std::memcpy(tile.data(), image.data() + start, size_t(inside));
  SetDecodeFormat(cell, f);
  DecodeTiles(tile.data(), cell);
}

struct Page {
  std::span<const uint8_t> image;
  TTileFormat format;
  int32_t cols, rows, bytesPerTile;
};

// What the decoded page must show: the pixels of every tile equal that tile
// decoded on its own from the image, with colour 0 for whatever lies past the
// end, and no index beyond the format's depth. Checks the tiles where the
// page's geometry can go wrong: the corners, the tile across the end of the
// image and the tiles on either side of it.
VORBELLE_CHECKER void CheckPage(const Page& p, int64_t offset, const TTileBitmap& page,
                                TTileBitmap& cell, std::vector<uint8_t>& tile) {
  const int32_t tiles = p.cols * p.rows;
  const int64_t endTile = (int64_t(p.image.size()) - offset) / p.bytesPerTile;  // first one not wholly inside
  const int64_t picks[] = {0, p.cols - 1, tiles - p.cols, tiles - 1, endTile - 1, endTile, endTile + 1};
  // Each byte of a row word holds one index: none may use a bit beyond the depth.
  const uint64_t beyondDepth = 0x0101010101010101ull * uint8_t(0xFF << FormatInfo(p.format).BitsPerPixel);
  for (size_t i = 0; i < std::size(picks); ++i) {
    const int64_t t = picks[i];
    if (t < 0 || t >= tiles || std::find(picks, picks + i, t) != picks + i) continue;
    const int32_t col = int32_t(t % p.cols), row = int32_t(t / p.cols);
    DecodeOneTile(p.image, offset + t * p.bytesPerTile, p.format, cell, tile);
    const int32_t stride = page.PixelWidth();
    for (int32_t y = 0; y < kTileSize; ++y) {
      const uint8_t* got = page.Bits + (row * kTileSize + y) * stride + col * kTileSize;
      const uint8_t* want = cell.Bits + y * kTileSize;
      uint64_t gotRow, wantRow;
      std::memcpy(&gotRow, got, kTileSize);
      std::memcpy(&wantRow, want, kTileSize);
      Check(gotRow == wantRow);
      Check((gotRow & beyondDepth) == 0);
    }
  }
  // A page that starts at or past the end shows nothing but colour 0.
  if (offset >= int64_t(p.image.size())) Check(AllZero(page.Bits, size_t(page.ImageSize)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  const bool anySize = data[0] >= 0xF0;
  const int32_t cols = PageSide(anySize, data[1]);
  const int32_t rows = PageSide(anySize, data[2]);
  const size_t tail = TailLength(data[3]);
  const std::span<const uint8_t> written(data + kHeaderSize, size - kHeaderSize);

  static MemoryFile file;
  const ReadResult read = ReadWholeFile(file.Write(written, tail));
  Check(read.status == ReadResult::Status::Ok);
  const std::span<const uint8_t> image(read.bytes.data(), read.bytes.size());
  Check(image.size() == written.size() + tail);
  Check(std::equal(written.begin(), written.end(), image.begin()));
  Check(AllZero(image.data() + written.size(), tail));
  const auto romSize = int32_t(image.size());

  // The view's bitmap: made again only when the page's size in tiles changes,
  // and kept across format changes, as the view does.
  static TTileBitmap page;
  if (page.ColCount != cols || page.RowCount != rows) {
    page.TileWidth = page.TileHeight = kTileSize;
    page.ColCount = cols;
    page.RowCount = rows;
    CreateTileDib(page);
  }
  static TTileBitmap cell = [] {
    TTileBitmap b;
    b.TileWidth = b.TileHeight = kTileSize;
    b.ColCount = b.RowCount = b.DecodeCols = b.DecodeRows = 1;
    CreateTileDib(b);
    return b;
  }();
  static std::vector<uint8_t> scratch, tile;

  for (int f = 0; f < TileFormatCount; ++f) {
    const auto format = TTileFormat(f);
    const int32_t minimum = ScrollMinimum(format, image);
    if (format == tfNES && image.size() >= 6 && std::memcmp(image.data(), "NES\x1A", 4) == 0)
      Check(minimum == 16 + 8192 * image[5]);
    else
      Check(minimum == FormatInfo(format).ScrollMinimum);

    const int32_t bytesPerTile = FormatInfo(format).BitsPerPixel * kTileSize * kTileSize / 8;
    Check(bytesPerTile == FormatInfo(format).BytesPerTile);
    const int32_t bytesPerPage = bytesPerTile * cols * rows;
    const ScrollRange range = PageScrollRange(romSize, bytesPerPage, minimum);
    Check(range.Min <= range.Max);
    if (int64_t(romSize) - minimum >= bytesPerPage) {
      // The image holds a page from its minimum on: the range runs from the
      // minimum to the last full page, which ends at the end of the image.
      Check(range.Min == minimum);
      Check(int64_t(range.Max) + bytesPerPage == romSize);
    } else {
      Check(range.Min == 0 && range.Max == 0);
    }
    for (const int64_t wanted : {int64_t{INT32_MIN}, int64_t{-1}, int64_t{minimum}, int64_t{romSize},
                                 int64_t{INT32_MAX}, int64_t{INT32_MAX} + 1}) {
      const int32_t clamped = range.Clamp(wanted);
      Check(range.Min <= clamped && clamped <= range.Max);
    }

    SetDecodeFormat(page, format);
    page.SkipTiles = 0;
    page.DecodeCols = cols;
    page.DecodeRows = rows;
    Check(DecodeSpan(page) == bytesPerPage);
    const Page p{image, format, cols, rows, bytesPerTile};
    const int64_t pastTheEnd = std::max<int64_t>(int64_t(range.Max) + bytesPerPage, romSize);
    const int64_t offsets[] = {range.Min, range.Max, pastTheEnd};  // first, last, past the end
    for (size_t i = 0; i < std::size(offsets); ++i) {
      if (i == 1 && range.Max == range.Min) continue;  // the last page is the first
      const int64_t offset = offsets[i];
      DecodeTilesWithin(image, offset, page, scratch);
      CheckPage(p, offset, page, cell, tile);
    }
  }
  return 0;
}
