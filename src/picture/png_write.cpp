#include "picture/png_write.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "codec/packed_rows.h"
#include "image/system_error.h"
#include "picture/png_deflate.h"
#include "picture/png_messages.h"

namespace vorbelle {
namespace {

// Chosen by measuring exports of whole 4 MiB images in three formats
// (bench/png_settings_bench.cpp): at the format's own depth, rows without a
// filter at zlib's fastest level make files smaller than the 8-bit ones of
// before at a fraction of the time. On real images every filter makes the
// files 8 to 40 % larger, levels 3 to 9 make them 1 to 7 % smaller at 1.15 to
// 7 times the time, and zlib's run-length and Huffman-only ways, though
// faster, 15 to 47 % larger.
constexpr uint8_t kNoFilter = 0;

const char* const kIndexTooLarge = "ένας δείκτης χρώματος της εικόνας δεν χωράει στα bits της";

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

// One IDAT chunk, written by libpng with its length, type and CRC.
bool WriteIdat(Writing& w, const uint8_t* data, size_t length) {
  static constexpr png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
  return PngCall(w.png, [&] { png_write_chunk(w.png, kIdat, data, length); });
}

}  // namespace

EncodedPicture WritePngRows(const PngRows& rows) {
  if (rows.Width <= 0 || rows.Height <= 0) return {false, {}, kPictureHasNoPixels};
  if (rows.Width > LargestPngSide || rows.Height > LargestPngSide)
    return {false, {}, kPngTooLarge};
  const int32_t bits = rows.BitsPerPixel >= 1 && rows.BitsPerPixel <= 8 ? rows.BitsPerPixel : 8;
  const int depth = PackedDepth(bits);
  // Each row is its filter byte and its packed pixels.
  const size_t stride = PackedRowBytes(size_t(rows.Width), depth) + 1;
  const size_t raw = stride * size_t(rows.Height);

  try {
    Writing w;
    // Room for pixels that do not compress at all, which is what takes longest.
    w.file.reserve(raw + raw / 1000 + 4096);
    w.png = CreatePngWriter(w.error);
    if (!w.png) return {false, {}, SystemErrorText(ENOMEM)};
    w.info = png_create_info_struct(w.png);
    if (!w.info) return {false, {}, SystemErrorText(ENOMEM)};
    png_color colours[256];
    const size_t count = size_t(1) << bits;
    for (size_t i = 0; i < count; ++i)
      colours[i] = {rows.Colours[i].rgbRed, rows.Colours[i].rgbGreen, rows.Colours[i].rgbBlue};
    if (!PngCall(w.png, [&] {
          png_set_write_fn(w.png, &w, WriteToMemory, FlushNothing);
          png_set_IHDR(w.png, w.info, png_uint_32(rows.Width), png_uint_32(rows.Height), depth,
                       PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                       PNG_FILTER_TYPE_DEFAULT);
          png_set_PLTE(w.png, w.info, colours, int(count));
          png_write_info(w.png, w.info);
        }))
      return {false, {}, SystemErrorText(ENOMEM)};

    // libpng's row interface calls deflate once a row; the rows are deflated
    // in pieces instead, a large picture in parts at once, and libpng writes
    // each IDAT chunk of PngIdatBytes of the stream as libpng's own would.
    std::vector<uint8_t> idat;
    idat.reserve(PngIdatBytes);
    RowsToDeflate deflate;
    deflate.Rows = rows.Height;
    deflate.Stride = stride;
    deflate.Level = PngZlibLevel;
    deflate.Parts = rows.Parts > 0 ? rows.Parts : DeflateParts(raw);
    deflate.Fill = [&](int32_t first, int32_t count, uint8_t* out) {
      for (int32_t i = 0; i < count; ++i) out[size_t(i) * stride] = kNoFilter;
      return rows.Pack(first, count, out + 1, stride);
    };
    deflate.Take = [&](const uint8_t* data, size_t length) {
      while (length > 0) {
        const size_t n = std::min(length, PngIdatBytes - idat.size());
        idat.insert(idat.end(), data, data + n);
        data += n;
        length -= n;
        if (idat.size() == PngIdatBytes) {
          if (!WriteIdat(w, idat.data(), idat.size())) return false;
          idat.clear();
        }
      }
      return true;
    };
    switch (DeflateRows(deflate)) {
      case DeflateEnd::Done: break;
      case DeflateEnd::FillStopped: return {false, {}, kIndexTooLarge};
      default: return {false, {}, SystemErrorText(ENOMEM)};
    }
    if (!idat.empty() && !WriteIdat(w, idat.data(), idat.size())) return {false, {}, SystemErrorText(ENOMEM)};
    static constexpr png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};
    if (!PngCall(w.png, [&] { png_write_chunk(w.png, kIend, nullptr, 0); }))
      return {false, {}, SystemErrorText(ENOMEM)};
    return {true, std::move(w.file), {}};
  } catch (const std::bad_alloc&) {
    return {false, {}, SystemErrorText(ENOMEM)};
  }
}

EncodedPicture WritePng(const IndexedPicture& picture) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height))
    return {false, {}, kPictureHasNoPixels};
  PngRows rows;
  rows.Width = picture.Width;
  rows.Height = picture.Height;
  rows.BitsPerPixel = picture.BitsPerPixel >= 1 && picture.BitsPerPixel <= 8 ? picture.BitsPerPixel : 8;
  rows.Colours = picture.Colours.data();
  const int depth = PackedDepth(rows.BitsPerPixel);
  const uint8_t limit = uint8_t((1u << rows.BitsPerPixel) - 1);
  const auto width = size_t(picture.Width);
  rows.Pack = [&](int32_t first, int32_t count, uint8_t* out, size_t stride) {
    uint8_t seen = 0;
    const uint8_t* from = picture.Pixels.data() + size_t(first) * width;
    for (int32_t y = 0; y < count; ++y, from += width, out += stride)
      seen = uint8_t(seen | PackIndexRow(from, width, depth, out));
    return (seen & ~limit) == 0;
  };
  return WritePngRows(rows);
}

}  // namespace vorbelle
