// The least a program can do to write a PNG with libpng: the limit that the
// whole vorbelle-tiles export is measured against. It reads the picture's
// packed rows and colours from a small raw file and writes them with the
// batch tool's own settings, so the two PNGs are the same file.
//   bare_png_write RAW OUT.png
// RAW: width, height, depth, colour count (4 bytes each, little-endian), the
// colours (red, green, blue), then the packed rows.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "picture/png_write.h"

namespace {

uint32_t Little32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  std::vector<uint8_t> raw;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) raw.insert(raw.end(), buffer, buffer + n);
  std::fclose(in);
  if (raw.size() < 16) return 1;
  const uint32_t width = Little32(&raw[0]), height = Little32(&raw[4]), depth = Little32(&raw[8]),
                 count = Little32(&raw[12]);
  const size_t rowBytes = (size_t(width) * depth + 7) / 8;
  if (count > 256 || raw.size() < 16 + 3 * size_t(count) + rowBytes * height) return 1;

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, int(depth), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, reinterpret_cast<png_colorp>(&raw[16]), int(count));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, vorbelle::PngZlibLevel);
  png_set_compression_buffer_size(png, vorbelle::PngIdatBytes);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, &raw[16 + 3 * size_t(count) + y * rowBytes]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 ? 0 : 1;
}
