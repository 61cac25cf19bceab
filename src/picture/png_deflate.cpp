#include "picture/png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "image/work_parts.h"

namespace vorbelle {
namespace {

// The rows are filled and deflated this many bytes at a time: zlib is called
// once a piece, not once a row (a row of 16 tiles at 1 bit is 17 bytes), and
// a piece stays in the cache between the filling and the deflating.
constexpr size_t kPieceBytes = 64 * 1024;

// Deflated bytes of the first part are handed on this many at a time.
constexpr size_t kTakeBytes = 256 * 1024;

struct Part {
  int32_t first = 0, count = 0;
  uLong adler = 1;  // Adler-32 of no bytes
  std::vector<uint8_t> deflated;  // of the parts after the first
  DeflateEnd end = DeflateEnd::Done;
};

// The zlib header of a stream of `bytes` bytes deflated at `level`. Every
// part is deflated with the largest window, but the header declares the
// smallest one that holds all the bytes (no distance in it can be longer),
// as libpng declares it for the rows it compresses itself, and the level's
// kind as zlib writes it: a picture in one part is the file libpng's row
// interface makes.
void ZlibHeader(int level, size_t bytes, uint8_t* header) {
  int cinfo = 0;  // a window of 2^(cinfo + 8) bytes
  while (cinfo < 7 && (size_t(1) << (cinfo + 8)) < bytes) ++cinfo;
  if (level < 0) level = 6;  // zlib's default
  const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  header[0] = uint8_t(Z_DEFLATED | cinfo << 4);
  header[1] = uint8_t(flevel << 6);
  header[1] = uint8_t(header[1] + (31 - (header[0] * 256 + header[1]) % 31) % 31);
}

// Deflates the part's rows a piece at a time as raw deflate, ending it with
// Z_FINISH when it is the last, else on the empty stored block of
// Z_SYNC_FLUSH, so that the next part's bytes may follow. drain(zs, final)
// takes what zlib wrote since the last call and, unless final, points zs at
// room for more. Stops early once `stop` is set by another part's failure.
template <typename Drain>
DeflateEnd DeflatePart(const RowsToDeflate& r, Part& p, bool last, const std::atomic<bool>& stop, Drain&& drain) {
  z_stream zs{};
  if (deflateInit2(&zs, r.Level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return DeflateEnd::NoMemory;
  struct Ending {
    z_stream& zs;
    ~Ending() { deflateEnd(&zs); }
  } ending{zs};
  const auto piece = int32_t(std::clamp<size_t>(kPieceBytes / r.Stride, 1, size_t(p.count)));
  std::vector<uint8_t> in(r.Stride * size_t(piece));
  const int32_t end = p.first + p.count;
  for (int32_t first = p.first; first < end; first += piece) {
    if (stop.load(std::memory_order_relaxed)) return DeflateEnd::Done;  // another part's failure is told
    const int32_t n = std::min(piece, end - first);
    if (!r.Fill(first, n, in.data())) return DeflateEnd::FillStopped;
    const size_t bytes = r.Stride * size_t(n);
    p.adler = adler32(p.adler, in.data(), uInt(bytes));
    zs.next_in = in.data();
    zs.avail_in = uInt(bytes);
    const int flush = first + n < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      if (zs.avail_out == 0 && !drain(zs, false)) return DeflateEnd::TakeStopped;
      const int result = deflate(&zs, flush);
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return DeflateEnd::NoMemory;
      if (flush == Z_FINISH ? result == Z_STREAM_END : zs.avail_in == 0 && zs.avail_out != 0) break;
    }
  }
  return drain(zs, true) ? DeflateEnd::Done : DeflateEnd::TakeStopped;
}

// A part after the first, deflated on its own thread into its own bytes.
void DeflateIntoMemory(const RowsToDeflate& r, Part& p, bool last, std::atomic<bool>& stop) {
  try {
    // Room for rows that do not compress, which zlib stores.
    const size_t room = r.Stride * size_t(p.count) + r.Stride * size_t(p.count) / 1000 + 1024;
    p.end = DeflatePart(r, p, last, stop, [&](z_stream& zs, bool final) {
      const size_t used = zs.next_out ? size_t(zs.next_out - p.deflated.data()) : 0;
      p.deflated.resize(final ? used : std::max(room, 2 * p.deflated.size()));
      zs.next_out = p.deflated.data() + used;
      zs.avail_out = uInt(p.deflated.size() - used);
      return true;
    });
  } catch (const std::bad_alloc&) {
    p.end = DeflateEnd::NoMemory;
  }
  if (p.end != DeflateEnd::Done) stop = true;
}

}  // namespace

int DeflateParts(size_t bytes) { return int(WorkParts(bytes, LeastDeflatePartBytes)); }

DeflateEnd DeflateRows(const RowsToDeflate& r) {
  const int32_t count = std::clamp(r.Parts, 1, std::max(r.Rows, 1));
  std::vector<Part> parts(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    parts[size_t(k)].first = int32_t(int64_t(r.Rows) * k / count);
    parts[size_t(k)].count = int32_t(int64_t(r.Rows) * (k + 1) / count) - parts[size_t(k)].first;
  }
  uint8_t header[2];
  ZlibHeader(r.Level, r.Stride * size_t(r.Rows), header);
  if (!r.Take(header, 2)) return DeflateEnd::TakeStopped;

  std::atomic<bool> stop = false;
  // Declared after the parts, so that the threads are joined before the
  // parts go, however this returns. A part whose thread cannot be started
  // is deflated here after the first.
  std::vector<std::jthread> threads(parts.size());
  for (size_t k = 1; k < parts.size(); ++k) {
    try {
      threads[k] = std::jthread([&r, &p = parts[k], last = k + 1 == parts.size(), &stop] {
        DeflateIntoMemory(r, p, last, stop);
      });
    } catch (const std::system_error&) {
    }
  }

  // The first part is handed on as it is deflated.
  std::vector<uint8_t> out(kTakeBytes);
  parts[0].end = DeflatePart(r, parts[0], count == 1, stop, [&](z_stream& zs, bool final) {
    if (zs.next_out && !r.Take(out.data(), size_t(zs.next_out - out.data()))) return false;
    zs.next_out = out.data();
    zs.avail_out = final ? 0 : uInt(out.size());
    return true;
  });
  if (parts[0].end != DeflateEnd::Done) stop = true;
  uLong adler = parts[0].adler;
  DeflateEnd end = parts[0].end;
  for (size_t k = 1; k < parts.size(); ++k) {
    Part& p = parts[k];
    if (threads[k].joinable())
      threads[k].join();
    else if (end == DeflateEnd::Done)
      DeflateIntoMemory(r, p, k + 1 == parts.size(), stop);
    if (end == DeflateEnd::Done) end = p.end;
    if (end == DeflateEnd::Done && !r.Take(p.deflated.data(), p.deflated.size())) end = DeflateEnd::TakeStopped;
    std::vector<uint8_t>().swap(p.deflated);
    adler = adler32_combine(adler, p.adler, z_off_t(r.Stride * size_t(p.count)));
  }
  if (end != DeflateEnd::Done) return end;
  const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
  return r.Take(trailer, 4) ? DeflateEnd::Done : DeflateEnd::TakeStopped;
}

}  // namespace vorbelle
