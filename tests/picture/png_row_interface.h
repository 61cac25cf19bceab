#pragma once
// The PNG libpng's own row interface makes of packed rows, one
// png_write_row a row, with the writer's settings (no filter, its zlib level,
// IDAT chunks of PngIdatBytes): the file the program's PNGs must be byte for
// byte.

#include <png.h>

#include <cstdint>
#include <vector>

#include "codec/tile_bitmap.h"
#include "picture/png_write.h"

namespace vorbelle::test {

inline void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* file = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + length);
}

// `rows` holds height rows of (width * depth + 7) / 8 bytes; colours are
// 2^bits entries. Empty when libpng refuses.
inline std::vector<uint8_t> PngOfRowInterface(uint32_t width, uint32_t height, int depth, int bits,
                                              const RgbQuad* colours, const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &file, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, width, height, depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 1 << bits; ++i) palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue};
  png_set_PLTE(png, info, palette, 1 << bits);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, PngZlibLevel);
  png_set_compression_buffer_size(png, PngIdatBytes);
  png_write_info(png, info);
  const size_t rowBytes = (size_t(width) * size_t(depth) + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, rows.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

}  // namespace vorbelle::test
