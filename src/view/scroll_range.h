#pragma once
// The range a view's offset may take, and the moves inside it.

#include <algorithm>
#include <cstdint>

namespace vorbelle {

struct ScrollRange {
  int32_t Min = 0;
  int32_t Max = 0;

  int32_t Clamp(int64_t offset) const {
    return int32_t(std::clamp<int64_t>(offset, Min, Max));
  }
};

// From the format's minimum to the last full page; 0..0 when the image, from
// the minimum on, is shorter than one page.
inline ScrollRange PageScrollRange(int32_t romSize, int32_t bytesPerPage, int32_t minimum) {
  if (int64_t(romSize) - bytesPerPage - minimum < 0) return {0, 0};
  return {minimum, romSize - bytesPerPage};
}

// A thumb position rounded down to a whole row, rows counted from byte 0.
inline int32_t RoundDownToRow(int32_t position, int32_t bytesPerRow) {
  if (bytesPerRow <= 0) return position;
  return position - position % bytesPerRow;
}

}  // namespace vorbelle
