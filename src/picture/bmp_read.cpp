#include "picture/bmp_read.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "picture/colour_match.h"
#include "picture/picture_reasons.h"

namespace vorbelle {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t Little16(Bytes b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

uint32_t Little32(Bytes b, size_t at) {
  return Little16(b, at) | Little16(b, at + 2) << 16;
}

struct Layout {
  uint32_t header = 0;  // the information header's size
  uint64_t width = 0, height = 0;
  bool topDown = false;
  uint32_t bits = 0, compression = 0;
  uint64_t table = 0, colours = 0, entrySize = 4;  // the colour table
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
  if (l.header < 40) {
    // The old header's 16-bit sizes and 3-byte colours, which shorter
    // headers of any size are read as.
    if (b.size() < 26) return kPictureEndsEarly;
    l.width = Little16(b, 18);
    l.height = Little16(b, 20);
    l.bits = Little16(b, 24);
    l.entrySize = 3;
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
  switch (l.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kPictureDataInvalid;
  }
  switch (l.compression) {
    case BI_RGB: break;
    case kRle8: if (l.bits != 8 || l.topDown) return kPictureDataInvalid; break;
    case kRle4: if (l.bits != 4 || l.topDown) return kPictureDataInvalid; break;
    case kBitFields:
    case kAlphaBitFields: if (l.bits != 16 && l.bits != 32) return kPictureDataInvalid; break;
    default: return kPictureDataInvalid;
  }
  l.table = 14 + uint64_t(l.header);
  if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
    // The masks follow a 40-byte header and lie inside the longer ones.
    if (b.size() < 14 + 40 + 12) return kPictureEndsEarly;
    for (int i = 0; i < 3; ++i) l.masks[i] = Little32(b, 54 + 4 * size_t(i));
    if (l.header == 40) l.table += l.compression == kAlphaBitFields ? 16 : 12;
  } else if (l.bits == 16) {
    l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
  } else {
    l.masks[0] = 0xFF0000, l.masks[1] = 0x00FF00, l.masks[2] = 0x0000FF;
  }
  if (l.bits <= 8) {
    const uint32_t used = l.header >= 40 ? Little32(b, 46) : 0;
    l.colours = used ? std::min<uint64_t>(used, 256) : uint64_t(1) << l.bits;
  }
  l.pixels = std::max<uint64_t>(Little32(b, 10), 14 + uint64_t(l.header));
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

// An RLE8 or RLE4 stream; pixels it does not set stay 0, and the stream may
// end anywhere.
void ReadRunLengths(Bytes b, const Layout& l, IndexedPicture& p) {
  const bool four = l.compression == kRle4;
  uint64_t x = 0, y = 0;  // y counts rows from the bottom
  const auto put = [&](uint8_t index) {
    if (x < l.width && y < l.height) p.Pixels[size_t((l.height - 1 - y) * l.width + x)] = index;
    ++x;
  };
  for (size_t i = size_t(l.pixels); i + 1 < b.size() && y < l.height;) {
    const uint8_t count = b[i], value = b[i + 1];
    i += 2;
    if (count) {
      for (unsigned k = 0; k < count; ++k)
        put(four ? uint8_t(k % 2 ? value & 0xF : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= b.size()) break;
      x += b[i];
      y += b[i + 1];
      i += 2;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value;
      for (unsigned k = 0; k < value && i + (four ? k / 2 : k) < b.size(); ++k) {
        const uint8_t v = b[i + (four ? k / 2 : k)];
        put(four ? uint8_t(k % 2 ? v & 0xF : v >> 4) : v);
      }
      i += bytes + bytes % 2;  // absolute runs are padded to a 16-bit word
    }
  }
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
  if (runLengths) ReadRunLengths(b, l, p);
  else ReadRows(b, l, palette, p);
  return result;
}

}  // namespace vorbelle
