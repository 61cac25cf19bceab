#pragma once
// PNG files made by hand for the tests, chunk by chunk with their CRCs.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorbelle::test {

inline void PutBig32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Appends a chunk: length, type, data and the CRC of type and data.
inline void PutChunk(std::vector<uint8_t>& png, const std::string& type, const std::vector<uint8_t>& data) {
  PutBig32(png, uint32_t(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  PutBig32(png, uint32_t(crc32(crc32(0, nullptr, 0), &png[start], uInt(data.size() + 4))));
}

// The signature and an IHDR (no interlace).
inline std::vector<uint8_t> PngStart(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ihdr;
  PutBig32(ihdr, width);
  PutBig32(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  return png;
}

// A whole PNG of zero pixels, its rows compressed one by one as a writer
// would, so that making it takes no more memory than reading it should.
inline std::vector<uint8_t> ZeroPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
  std::vector<uint8_t> png = PngStart(width, height, depth, colourType);
  if (colourType == 3) PutChunk(png, "PLTE", std::vector<uint8_t>(3 * 256, 0x40));
  const std::vector<uint8_t> row(1 + (size_t(width) * depth + 7) / 8, 0);
  z_stream z{};
  deflateInit(&z, 9);
  std::vector<uint8_t> idat, out(1 << 16);
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = const_cast<uint8_t*>(row.data());
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int done;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      done = deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && done != Z_STREAM_END));
  }
  deflateEnd(&z);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace vorbelle::test
