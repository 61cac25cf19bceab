#pragma once
// Rectangles of page cells and the pixel rules that map the mouse onto them:
// the selection that a drag spans, and the cell a floating block snaps to.

#include <algorithm>
#include <cstdint>

namespace vorbelle {

// Cells Left .. Right - 1 across and Top .. Bottom - 1 down.
struct CellRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const CellRect&) const = default;
};

// The smallest rectangle holding both cells, whichever way the drag went.
inline CellRect SpanningCells(int32_t anchorCol, int32_t anchorRow, int32_t col, int32_t row) {
  return {std::min(anchorCol, col), std::min(anchorRow, row), std::max(anchorCol, col) + 1,
          std::max(anchorRow, row) + 1};
}

// The smallest rectangle covering both.
inline CellRect CoveringCells(const CellRect& a, const CellRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// The part of a rectangle that lies on a page of cols x rows cells; empty
// when none of it does.
inline CellRect CellsOnPage(const CellRect& r, int32_t cols, int32_t rows) {
  CellRect on{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, cols),
              std::min(r.Bottom, rows)};
  return on.Empty() ? CellRect{} : on;
}

// A pixel coordinate kept inside an area `extent` pixels long.
inline int32_t ClampIntoArea(int32_t v, int32_t extent) {
  return std::clamp(v, 0, std::max(extent - 1, 0));
}

// A block corner clamped into the tile area and snapped down to its cell.
inline int32_t SnapToCell(int32_t v, int32_t extent, int32_t cell) {
  return cell > 0 ? cell * (ClampIntoArea(v, extent) / cell) : 0;
}

}  // namespace vorbelle
