#pragma once
// The rows of a PNG deflated into one zlib stream: a large picture in a few
// parts at once, each on a thread of its own, the parts joined into the one
// stream; a small one in one part, on the calling thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vorbelle {

// Each part holds at least this many bytes of rows: a part's own thread and
// zlib stream cost far less than deflating it.
inline constexpr size_t LeastDeflatePartBytes = 1024 * 1024;

// The parts `bytes` bytes of rows are deflated in: one a whole
// LeastDeflatePartBytes (so one below twice that), at most four and no more
// than the machine runs threads at once.
int DeflateParts(size_t bytes);

struct RowsToDeflate {
  int32_t Rows = 0;
  size_t Stride = 0;  // bytes a row
  int Level = 1;      // zlib's level, 0 to 9
  // Part k is rows Rows * k / Parts up to the next part's first (at most one
  // part a row); every part but the last ends on an empty stored block, so
  // that the parts' deflated bytes follow one another as one stream.
  int32_t Parts = 1;
  // Writes rows first .. first + count - 1 to out, Stride bytes each, one
  // after another; false stops the stream. Called from several threads at
  // once for the rows of different parts.
  std::function<bool(int32_t first, int32_t count, uint8_t* out)> Fill;
  // Takes the stream's next bytes, in order, on the calling thread only;
  // false stops the stream.
  std::function<bool(const uint8_t* data, size_t length)> Take;
};

enum class DeflateEnd { Done, FillStopped, TakeStopped, NoMemory };

// Hands the zlib stream of the rows to Take: its header, which declares the
// smallest window that holds all the rows' bytes, the deflated rows and
// their Adler-32. On a failure, the first part's in order of the rows.
DeflateEnd DeflateRows(const RowsToDeflate& rows);

}  // namespace vorbelle
