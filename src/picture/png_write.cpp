#include "picture/png_write.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "image/system_error.h"
#include "picture/png_messages.h"

namespace vorbelle {
namespace {

// Chosen by measuring exports of whole 4 MiB images in three formats (see
// bench/tiles_bench.cpp): at the format's own depth, rows without a filter at
// zlib's fastest level make files smaller than the 8-bit ones of before at a
// fraction of the time; filters and higher levels cost far more than they save.
constexpr int kFilters = PNG_FILTER_NONE;

struct Writing {
  std::vector<uint8_t> file;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~Writing() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
  auto* w = static_cast<Writing*>(png_get_io_ptr(png));
  try {
    w->file.insert(w->file.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void FlushNothing(png_structp) {}

int DepthFor(int32_t bitsPerPixel) { return bitsPerPixel <= 2 ? bitsPerPixel : bitsPerPixel <= 4 ? 4 : 8; }

// Packs one row of indexes at `depth` bits, the first pixel in the highest
// bits; returns the indexes' bits ORed together, so that one that does not fit
// shows. Eight, four or two pixels at a time through one multiplication that
// moves each byte's low bits to their place in the top byte.
uint8_t PackRow(const uint8_t* from, size_t width, int depth, uint8_t* to) {
  uint64_t seen = 0;
  size_t x = 0;
  switch (depth) {
    case 1:
      for (; x + 8 <= width; x += 8) {
        uint64_t v;
        std::memcpy(&v, from + x, 8);
        seen |= v;
        *to++ = uint8_t((v * 0x8040201008040201ull) >> 56);
      }
      break;
    case 2:
      for (; x + 4 <= width; x += 4) {
        uint32_t v;
        std::memcpy(&v, from + x, 4);
        seen |= v;
        *to++ = uint8_t((uint64_t(v) * 0x40100401ull) >> 24);
      }
      break;
    case 4:
      for (; x + 2 <= width; x += 2) {
        seen |= uint64_t(from[x]) | uint64_t(from[x + 1]);
        *to++ = uint8_t(from[x] << 4 | from[x + 1]);
      }
      break;
    default:
      for (; x < width; ++x) seen |= from[x];
      std::memcpy(to, from, width);
      return uint8_t(seen);
  }
  if (x < width) {  // a last byte only partly filled
    uint8_t last = 0;
    for (int shift = 8 - depth; x < width; ++x, shift -= depth) {
      seen |= from[x];
      last = uint8_t(last | from[x] << shift);
    }
    *to = last;
  }
  uint8_t all = 0;
  for (int i = 0; i < 8; ++i) all = uint8_t(all | seen >> (8 * i));
  return all;
}

}  // namespace

EncodedPicture WritePng(const IndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height))
    return {false, {}, kPictureHasNoPixels};
  if (picture.Width > LargestPngSide || picture.Height > LargestPngSide)
    return {false, {}, "μια εικόνα PNG έχει έως 1.000.000 pixels σε πλάτος και σε ύψος"};
  const int32_t bits = picture.BitsPerPixel >= 1 && picture.BitsPerPixel <= 8 ? picture.BitsPerPixel : 8;
  const int depth = DepthFor(bits);
  const auto width = size_t(picture.Width);

  try {
    Writing w;
    std::vector<uint8_t> row((width * size_t(depth) + 7) / 8);
    // Room for pixels that do not compress at all, which is what takes longest.
    const size_t raw = (row.size() + 1) * size_t(picture.Height);
    w.file.reserve(raw + raw / 1000 + 4096);
    w.png = CreatePngWriter(w.error);
    if (!w.png) return {false, {}, SystemErrorText(ENOMEM)};
    w.info = png_create_info_struct(w.png);
    if (!w.info) return {false, {}, SystemErrorText(ENOMEM)};
    png_color colours[256];
    const size_t count = size_t(1) << bits;
    for (size_t i = 0; i < count; ++i)
      colours[i] = {picture.Colours[i].rgbRed, picture.Colours[i].rgbGreen, picture.Colours[i].rgbBlue};
    if (!PngCall(w.png, [&] {
          png_set_write_fn(w.png, &w, WriteToMemory, FlushNothing);
          png_set_IHDR(w.png, w.info, png_uint_32(picture.Width), png_uint_32(picture.Height), depth,
                       PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                       PNG_FILTER_TYPE_DEFAULT);
          png_set_PLTE(w.png, w.info, colours, int(count));
          png_set_filter(w.png, PNG_FILTER_TYPE_BASE, kFilters);
          png_set_compression_level(w.png, PngZlibLevel);
          png_set_compression_buffer_size(w.png, PngIdatBytes);
          png_write_info(w.png, w.info);
        }))
      return {false, {}, SystemErrorText(ENOMEM)};
    uint8_t seen = 0;
    const uint8_t* from = picture.Pixels.data();
    for (int32_t y = 0; y < picture.Height; ++y, from += width) {
      seen = uint8_t(seen | PackRow(from, width, depth, row.data()));
      if (!PngCall(w.png, [&] { png_write_row(w.png, row.data()); })) return {false, {}, SystemErrorText(ENOMEM)};
    }
    if (seen >= count) return {false, {}, "ένας δείκτης χρώματος της εικόνας δεν χωράει στα bits της"};
    if (!PngCall(w.png, [&] { png_write_end(w.png, nullptr); })) return {false, {}, SystemErrorText(ENOMEM)};
    return {true, std::move(w.file), {}};
  } catch (const std::bad_alloc&) {
    return {false, {}, SystemErrorText(ENOMEM)};
  }
}

}  // namespace vorbelle
