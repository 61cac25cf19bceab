#include "picture/bmp_read.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "picture/colour_match.h"
#include "picture/picture_reasons.h"

namespace vorbelle {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;

uint32_t Little16(Bytes b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

uint32_t Little32(Bytes b, size_t at) {
  return Little16(b, at) | Little16(b, at + 2) << 16;
}

struct Layout {
  uint32_t header = 0;  // the information header's size
  bool old = false;     // read as the old 12-byte one
  uint64_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0, compression = 0;
  uint64_t table = 0, entries = 0, entrySize = 4;  // the colour table in the file
  uint64_t colours = 0;                            // its entries the picture keeps
  uint64_t pixels = 0;                             // where the pixel data starts
  uint32_t masks[3] = {};                          // red, green, blue
};

// One bit field: its value scaled up as v * (256 / (largest + 1)), which for
// a field of n contiguous bits up to 8 is v << (8 - n).
struct Field {
  uint32_t mask, shift, scale;
  explicit Field(uint32_t m)
      : mask(m), shift(m ? uint32_t(std::countr_zero(m)) : 0), scale(256 / ((uint64_t(m) >> shift) + 1)) {}
  uint32_t operator()(uint32_t pixel) const { return ((pixel & mask) >> shift) * scale & 0xFF; }
};

// Reads the headers: the reason they are refused, or nullptr when they hold.
const char* ReadLayout(Bytes b, Layout& l) {
  if (b.size() < 18) return kPictureEndsEarly;
  l.header = Little32(b, 14);
  // The information header of 40 bytes, the 64 of OS/2 and versions 4 and 5;
  // a header of any other size is read as the old 12-byte one, with its
  // 16-bit sizes (and only the 12-byte one has 3-byte colours).
  l.old = l.header != 40 && l.header != 64 && l.header != 108 && l.header != 124;
  if (l.old) {
    if (b.size() < 26) return kPictureEndsEarly;
    l.width = Little16(b, 18);
    l.height = Little16(b, 20);
    l.bits = Little16(b, 24);
    l.entrySize = l.header == 12 ? 3 : 4;
  } else {
    if (b.size() < 14 + 40) return kPictureEndsEarly;
    const auto width = int32_t(Little32(b, 18));
    const auto height = int32_t(Little32(b, 22));
    if (width <= 0) return kPictureDataInvalid;
    l.width = uint64_t(width);
    l.topDown = height < 0;
    l.height = l.topDown ? uint64_t(-int64_t(height)) : uint64_t(height);
    l.bits = Little16(b, 28);
    l.compression = Little32(b, 30);
  }
  if (l.width == 0 || l.height == 0) return kPictureDataInvalid;  // the header sizes it declares empty
  if (Little16(b, l.old ? 22 : 26) != 1) return kPictureDataInvalid;  // one plane
  switch (l.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kPictureDataInvalid;
  }
  switch (l.compression) {
    case BI_RGB: break;
    case kRle8: if (l.bits != 8 || l.topDown) return kPictureDataInvalid; break;
    case kRle4: if (l.bits != 4 || l.topDown) return kPictureDataInvalid; break;
    case kBitFields: if (l.bits != 16 && l.bits != 32) return kPictureDataInvalid; break;
    default: return kPictureDataInvalid;
  }
  l.table = 14 + uint64_t(l.header);
  if (l.compression == kBitFields) {
    // The masks lie inside the headers of versions 4 and 5 and follow the
    // shorter ones.
    const uint64_t at = l.header >= 108 ? 54 : l.table;
    if (b.size() < at + 12) return kPictureEndsEarly;
    for (int i = 0; i < 3; ++i) l.masks[i] = Little32(b, size_t(at) + 4 * size_t(i));
    // A field of all 32 bits is refused, the alpha one as well where there is one.
    const bool alpha = l.header >= 108;
    if (alpha && b.size() < 70) return kPictureEndsEarly;
    for (int i = 0; i < (alpha ? 4 : 3); ++i)
      if (Little32(b, size_t(at) + 4 * size_t(i)) == 0xFFFFFFFF) return kPictureDataInvalid;
    if (l.header < 108) l.table += 12;
  } else if (l.bits == 16) {
    l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
  } else {
    l.masks[0] = 0xFF0000, l.masks[1] = 0x00FF00, l.masks[2] = 0x0000FF;
  }
  if (l.bits <= 8) {
    const uint32_t used = l.old ? 0 : Little32(b, 46);
    if (used > 256) return kPictureDataInvalid;
    // A table may be longer than the bits can index, but a two-colour
    // bitmap keeps two; the whole table must be in the file.
    l.entries = used ? used : uint64_t(1) << l.bits;
    l.colours = l.bits == 1 ? std::min<uint64_t>(l.entries, 2) : l.entries;
    if (l.table + l.entries * l.entrySize > b.size()) return kPictureEndsEarly;
  }
  // The pixels start where the header says, but never inside the headers or
  // the colour table: a smaller offset means right after them.
  l.pixels = std::max<uint64_t>(Little32(b, 10), l.table + l.entries * l.entrySize);
  if (l.pixels >= b.size()) return kPictureEndsEarly;
  return nullptr;
}

// The rows of an uncompressed bitmap, once their bytes are known to be there.
void ReadRows(Bytes b, const Layout& l, std::span<const RgbQuad> palette, IndexedPicture& p) {
  const uint64_t stride = (l.width * l.bits + 31) / 32 * 4;
  const size_t width = size_t(l.width);
  std::optional<ColourMatcher> matcher;
  if (l.bits > 8) matcher.emplace(palette);
  const Field red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);
  // From the top down, whichever way the file stores them, so that a
  // picture's own colours are numbered in the order they show.
  for (uint64_t y = 0; y < l.height; ++y) {
    const uint8_t* from = b.data() + l.pixels + (l.topDown ? y : l.height - 1 - y) * stride;
    uint8_t* to = p.Pixels.data() + size_t(y) * width;
    switch (l.bits) {
      case 1:
        for (size_t x = 0; x < width; ++x) to[x] = (from[x / 8] >> (7 - x % 8)) & 1;
        break;
      case 4:
        for (size_t x = 0; x < width; ++x) to[x] = (from[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        break;
      case 8: std::copy_n(from, width, to); break;
      case 24:
        for (size_t x = 0; x < width; ++x, from += 3)
          to[x] = matcher->IndexOf(uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0]);
        break;
      default: {
        const size_t size = l.bits / 8;
        for (size_t x = 0; x < width; ++x, from += size) {
          const uint32_t v = size == 2 ? Little16(b, size_t(from - b.data()))
                                       : Little32(b, size_t(from - b.data()));
          to[x] = matcher->IndexOf(red(v) << 16 | green(v) << 8 | blue(v));
        }
      }
    }
  }
  if (matcher) p.Colours = matcher->Colours();
}

// An RLE8 or RLE4 stream, as bitmaps in the wild are read (false when it is
// refused): pixels it does not
// set stay 0 and it may end anywhere; a run goes on past the end of its row
// into the row below it, up to the picture's last pixel; a delta stops at the
// right edge and the top row; a row past the top ends the picture.
bool ReadRunLengths(Bytes b, const Layout& l, IndexedPicture& p) {
  const bool four = l.compression == kRle4;
  const uint64_t total = l.width * l.height;
  uint64_t x = 0, y = 0;                 // y counts rows from the bottom
  uint64_t at = (l.height - 1) * l.width;  // where the next pixel goes, top-down
  const auto put = [&](uint8_t index) {
    if (at < total) p.Pixels[size_t(at++)] = index;
    ++x;
  };
  for (size_t i = size_t(l.pixels); i + 1 < b.size();) {
    const uint8_t count = b[i], value = b[i + 1];
    i += 2;
    if (count) {
      for (unsigned k = 0; k < count; ++k)
        put(four ? uint8_t(k % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      if (++y >= l.height) break;
      at = (l.height - 1 - y) * l.width;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= b.size()) break;
      x = std::min<uint64_t>(x + b[i], l.width - 1);
      y = std::min<uint64_t>(y + b[i + 1], l.height - 1);
      at = (l.height - 1 - y) * l.width + x;
      i += 2;
    } else {
      // An absolute run takes only the pixels the picture still has room for,
      // and the bytes after those are read as commands; an RLE8 one cut short
      // by the file's end is refused, an RLE4 one gives what is there.
      const unsigned pixels = unsigned(std::min<uint64_t>(value, total - at));
      const size_t bytes = four ? (pixels + 1) / 2 : pixels;
      if (!four && bytes > b.size() - i) return false;
      for (unsigned k = 0; k < pixels && i + (four ? k / 2 : k) < b.size(); ++k) {
        const uint8_t v = b[i + (four ? k / 2 : k)];
        put(four ? uint8_t(k % 2 ? v & 0xF : v >> 4) : v);
      }
      i += bytes + bytes % 2;  // absolute runs are padded to a 16-bit word
    }
  }
  return true;
}

}  // namespace

PictureReadResult ReadBmp(Bytes b, std::span<const RgbQuad> palette, int64_t maxPixels) {
  Layout l;
  if (const char* refused = ReadLayout(b, l)) return PictureFailed(refused);
  if (l.width * l.height > uint64_t(std::max<int64_t>(maxPixels, 0)))
    return PictureTooLarge(int64_t(l.width), int64_t(l.height));
  const bool runLengths = l.compression == kRle8 || l.compression == kRle4;
  if (!runLengths) {
    const uint64_t stride = (l.width * l.bits + 31) / 32 * 4;
    if (l.height > (b.size() - l.pixels) / stride) return PictureFailed(kPictureEndsEarly);
  }

  PictureReadResult result{PictureReadResult::Status::Ok, {}, {}};
  IndexedPicture& p = result.picture;
  p.Width = int32_t(l.width);
  p.Height = int32_t(l.height);
  p.Pixels.assign(size_t(l.width * l.height), 0);
  for (uint64_t i = 0; i < l.colours; ++i) {
    const uint64_t at = l.table + i * l.entrySize;
    if (at + 3 > b.size()) break;
    p.Colours[size_t(i)] = {b[size_t(at)], b[size_t(at) + 1], b[size_t(at) + 2], 0};
  }
  // A two-colour bitmap with a one-colour table has white for its second.
  if (l.bits == 1 && l.colours == 1) p.Colours[1] = {255, 255, 255, 0};
  if (!runLengths) ReadRows(b, l, palette, p);
  else if (!ReadRunLengths(b, l, p)) return PictureFailed(kPictureDataInvalid);
  return result;
}

}  // namespace vorbelle
