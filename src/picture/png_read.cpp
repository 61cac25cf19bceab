#include "picture/png_read.h"

#include <png.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "picture/colour_match.h"
#include "picture/picture_reasons.h"
#include "picture/png_chunks.h"
#include "picture/png_messages.h"

namespace vorbelle {
namespace {

uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// libpng's state, the file it reads from memory and the reason it gave up.
struct Reading {
  std::span<const uint8_t> file;
  size_t at = 0;
  bool ranOut = false;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~Reading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void ReadFromMemory(png_structp png, png_bytep to, size_t length) {
  auto* r = static_cast<Reading*>(png_get_io_ptr(png));
  if (length > r->file.size() - r->at) {
    r->ranOut = true;
    png_error(png, "the file ends");
  }
  std::memcpy(to, r->file.data() + r->at, length);
  r->at += length;
}

PictureReadResult GaveUp(const Reading& r) {
  const bool early = r.ranOut || r.error.find("Not enough image data") != std::string::npos;
  return PictureFailed(early ? kPictureEndsEarly : kPictureDataInvalid);
}

}  // namespace

PictureReadResult ReadPng(std::span<const uint8_t> bytes, std::span<const RgbQuad> palette,
                          int64_t maxPixels) {
  // A chunk's length is libpng's to allocate: a few bytes of text chunk
  // claiming gigabytes would be taken at their word.
  const std::optional<std::vector<uint8_t>> kept = PngPixelChunks(bytes);
  if (!kept) return PictureFailed(kPictureEndsEarly);
  // The size comes first, from the IHDR as the file gives it.
  if (kept->size() >= 24 && std::memcmp(kept->data() + 12, "IHDR", 4) == 0) {
    const uint64_t width = Big32(kept->data() + 16), height = Big32(kept->data() + 20);
    if (width * height > uint64_t(std::max<int64_t>(maxPixels, 0)))
      return PictureTooLarge(int64_t(width), int64_t(height));
  }

  Reading r;
  r.file = *kept;
  r.png = CreatePngReader(r.error);
  if (!r.png) return PictureFailed(kPictureDataInvalid);
  r.info = png_create_info_struct(r.png);
  if (!r.info) return PictureFailed(kPictureDataInvalid);
  png_set_read_fn(r.png, &r, ReadFromMemory);

  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  if (!PngCall(r.png, [&] {
        png_read_info(r.png, r.info);
        png_get_IHDR(r.png, r.info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
      }))
    return GaveUp(r);

  PictureReadResult result{PictureReadResult::Status::Ok, {}, {}};
  IndexedPicture& p = result.picture;
  const bool indexed = type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && depth < 8);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(r.png, r.info, &entries, &count))
      for (int i = 0; i < count && i < 256; ++i)
        p.Colours[size_t(i)] = {entries[i].blue, entries[i].green, entries[i].red, 0};
  } else if (indexed && depth == 1) {
    // Black and white: white is colour 0, as it was read before, so a
    // drawing's white background is the tiles' colour 0.
    p.Colours[0] = {255, 255, 255, 0};
  } else if (indexed) {
    const int top = (1 << depth) - 1;
    for (int i = 0; i <= top; ++i) {
      const auto level = uint8_t(i * 255 / top);
      p.Colours[size_t(i)] = {level, level, level, 0};
    }
  }
  // The transparent grey level shows black, as it did before.
  png_color_16p transparent = nullptr;
  if (indexed && type == PNG_COLOR_TYPE_GRAY &&
      png_get_tRNS(r.png, r.info, nullptr, nullptr, &transparent) && transparent &&
      transparent->gray < (1 << depth))
    p.Colours[size_t(depth == 1 ? 1 - transparent->gray : transparent->gray)] = {};
  // Indexes one byte each; everything else 8-bit RGB, without alpha.
  std::optional<ColourMatcher> matcher;
  if (!PngCall(r.png, [&] {
        if (indexed) {
          if (type == PNG_COLOR_TYPE_GRAY && depth == 1) png_set_invert_mono(r.png);
          png_set_packing(r.png);
        } else {
          png_set_scale_16(r.png);
          png_set_strip_alpha(r.png);
          png_set_gray_to_rgb(r.png);
        }
        png_read_update_info(r.png, r.info);
      }))
    return GaveUp(r);
  if (!indexed) matcher.emplace(palette);

  p.Width = int32_t(width);
  p.Height = int32_t(height);
  p.Pixels.assign(size_t(width) * height, 0);
  std::vector<uint8_t> row(png_get_rowbytes(r.png, r.info));
  const int passes = interlace == PNG_INTERLACE_ADAM7 ? PNG_INTERLACE_ADAM7_PASSES : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // Without libpng's own interlace handling every pass comes as a small
    // picture of its own, whose pixels go to their places here.
    const bool adam7 = passes > 1;
    const png_uint_32 cols = adam7 ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = adam7 ? PNG_PASS_ROWS(height, pass) : height;
    if (cols == 0 || rows == 0) continue;
    const size_t x0 = adam7 ? PNG_PASS_START_COL(pass) : 0, dx = adam7 ? PNG_PASS_COL_OFFSET(pass) : 1;
    const size_t y0 = adam7 ? PNG_PASS_START_ROW(pass) : 0, dy = adam7 ? PNG_PASS_ROW_OFFSET(pass) : 1;
    for (png_uint_32 y = 0; y < rows; ++y) {
      if (!PngCall(r.png, [&] { png_read_row(r.png, row.data(), nullptr); })) return GaveUp(r);
      uint8_t* to = p.Pixels.data() + (y0 + y * dy) * width + x0;
      if (matcher) {
        const uint8_t* from = row.data();
        for (png_uint_32 x = 0; x < cols; ++x, from += 3)
          to[x * dx] = matcher->IndexOf(uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | from[2]);
      } else if (dx == 1) {
        std::memcpy(to, row.data(), cols);
      } else {
        for (png_uint_32 x = 0; x < cols; ++x) to[x * dx] = row[x];
      }
    }
  }
  // The chunks after the pixels are checked too: a file damaged there is
  // damaged.
  if (!PngCall(r.png, [&] { png_read_end(r.png, nullptr); })) return GaveUp(r);
  if (matcher) {
    if (passes > 1) matcher->NumberInOrderOfShowing(p.Pixels);
    p.Colours = matcher->Colours();
  }
  return result;
}

}  // namespace vorbelle
