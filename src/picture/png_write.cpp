#include "picture/png_write.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "codec/packed_rows.h"
#include "image/system_error.h"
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

// The rows are packed and deflated this many bytes at a time: zlib is called
// once a piece, not once a row (a row of 16 tiles at 1 bit is 17 bytes), and
// a piece stays in the cache between the packing and the deflating.
constexpr size_t kPieceBytes = 64 * 1024;

const char* const kIndexTooLarge = "ένας δείκτης χρώματος της εικόνας δεν χωράει στα bits της";

struct Writing {
  std::vector<uint8_t> file;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;
  z_stream zlib{};
  bool deflating = false;
  int idats = 0;

  ~Writing() {
    if (deflating) deflateEnd(&zlib);
    png_destroy_write_struct(&png, info ? &info : nullptr);
  }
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

// The zlib header of a stream of `bytes` bytes, deflated with the largest
// window, declares the smallest window that holds them all (no distance in
// it can be longer), as libpng declares it for the rows it compresses
// itself: the files are the ones libpng's row interface made.
void DeclareSmallestWindow(uint8_t* header, size_t bytes) {
  int cinfo = 0;  // a window of 2^(cinfo + 8) bytes
  while (cinfo < 7 && (size_t(1) << (cinfo + 8)) < bytes) ++cinfo;
  header[0] = uint8_t((header[0] & 0x0F) | cinfo << 4);
  header[1] = uint8_t(header[1] & 0xE0);
  header[1] = uint8_t(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
}

// One IDAT chunk, written by libpng with its length, type and CRC; the
// first one starts with the zlib header, for a stream of `raw` bytes.
bool WriteIdat(Writing& w, uint8_t* data, size_t length, size_t raw) {
  static constexpr png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
  if (w.idats++ == 0) DeclareSmallestWindow(data, raw);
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
    // here in pieces instead, and libpng writes each IDAT chunk of them.
    if (deflateInit2(&w.zlib, PngZlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return {false, {}, SystemErrorText(ENOMEM)};
    w.deflating = true;
    const auto piece = int32_t(std::clamp<size_t>(kPieceBytes / stride, 1, size_t(rows.Height)));
    std::vector<uint8_t> in(stride * size_t(piece), kNoFilter);
    std::vector<uint8_t> out(PngIdatBytes);
    w.zlib.next_out = out.data();
    w.zlib.avail_out = uInt(out.size());
    for (int32_t first = 0; first < rows.Height; first += piece) {
      const int32_t n = std::min(piece, rows.Height - first);
      if (!rows.Pack(first, n, in.data() + 1, stride)) return {false, {}, kIndexTooLarge};
      w.zlib.next_in = in.data();
      w.zlib.avail_in = uInt(stride * size_t(n));
      const int flush = first + n == rows.Height ? Z_FINISH : Z_NO_FLUSH;
      for (;;) {
        const int result = deflate(&w.zlib, flush);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
          return {false, {}, SystemErrorText(ENOMEM)};
        if (w.zlib.avail_out == 0) {
          if (!WriteIdat(w, out.data(), out.size(), raw)) return {false, {}, SystemErrorText(ENOMEM)};
          w.zlib.next_out = out.data();
          w.zlib.avail_out = uInt(out.size());
        }
        if (flush == Z_FINISH ? result == Z_STREAM_END : w.zlib.avail_in == 0) break;
      }
    }
    const size_t last = out.size() - w.zlib.avail_out;
    if (last > 0 && !WriteIdat(w, out.data(), last, raw)) return {false, {}, SystemErrorText(ENOMEM)};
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
