#pragma once
// A PNG decoder of the tests' own, independent of libpng: the chunk layout,
// every chunk's CRC, zlib's inflate and the five row filters, for paletted
// pictures without interlace, which is what the program writes.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorbelle::test {

struct DecodedPng {
  std::string Error;  // empty when the file decoded
  uint32_t Width = 0, Height = 0;
  int Depth = 0, ColourType = 0, Interlace = 0;
  std::vector<std::string> Chunks;            // every chunk's type, in order
  std::vector<std::array<uint8_t, 3>> Plte;   // red, green, blue
  std::vector<uint8_t> Indexes;               // Width * Height, rows top to bottom
};

inline uint32_t PngBig32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline DecodedPng Fail(DecodedPng& d, std::string why) {
  d.Error = std::move(why);
  return d;
}

// Decodes the file, or says in Error what about it is wrong.
inline DecodedPng DecodePng(const std::vector<uint8_t>& file) {
  DecodedPng d;
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return Fail(d, "signature");
  std::vector<uint8_t> idat;
  for (size_t at = 8;;) {
    if (file.size() - at < 12) return Fail(d, "a chunk runs past the end");
    const uint32_t length = PngBig32(&file[at]);
    if (length > file.size() - at - 12) return Fail(d, "a chunk runs past the end");
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* data = &file[at + 8];
    const uLong crc = crc32(crc32(0, nullptr, 0), &file[at + 4], uInt(length + 4));
    if (crc != PngBig32(data + length)) return Fail(d, "CRC of " + type);
    d.Chunks.push_back(type);
    if (type == "IHDR") {
      if (length != 13) return Fail(d, "IHDR length");
      d.Width = PngBig32(data);
      d.Height = PngBig32(data + 4);
      d.Depth = data[8];
      d.ColourType = data[9];
      d.Interlace = data[12];
    } else if (type == "PLTE") {
      for (uint32_t i = 0; i + 3 <= length; i += 3) d.Plte.push_back({data[i], data[i + 1], data[i + 2]});
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + length);
    }
    at += 12 + length;
    if (type == "IEND") {
      if (at != file.size()) return Fail(d, "bytes after IEND");
      break;
    }
  }
  if (d.ColourType != 3 || d.Interlace != 0) return Fail(d, "not a plain paletted PNG");
  const size_t rowBytes = (size_t(d.Width) * size_t(d.Depth) + 7) / 8;
  std::vector<uint8_t> raw((rowBytes + 1) * d.Height + 1);  // one byte more: the stream must end
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())) != Z_OK)
    return Fail(d, "zlib stream");
  if (rawSize != (rowBytes + 1) * d.Height) return Fail(d, "pixel bytes");
  std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes);
  const size_t bpp = std::max<size_t>(1, size_t(d.Depth) / 8);  // bytes the filters look back
  for (uint32_t y = 0; y < d.Height; ++y) {
    const uint8_t* in = &raw[y * (rowBytes + 1)];
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      int predicted = 0;
      switch (in[0]) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return Fail(d, "filter type");
      }
      row[i] = uint8_t(in[1 + i] + predicted);
    }
    for (uint32_t x = 0; x < d.Width; ++x) {
      const size_t bit = size_t(x) * size_t(d.Depth);
      d.Indexes.push_back(uint8_t(row[bit / 8] >> (8 - d.Depth - bit % 8) & ((1 << d.Depth) - 1)));
    }
    previous = row;
  }
  return d;
}

}  // namespace vorbelle::test
