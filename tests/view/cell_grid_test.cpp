// Cell rectangles of a page and the snapping of a block's corner.

#include <gtest/gtest.h>

#include "view/cell_grid.h"

namespace vorbelle {
namespace {

TEST(CellGrid, ADragSpansTheSameCellsWhicheverWayItGoes) {
  // Right and bottom are exclusive while both dragged corners count, so columns 2 to 5 give the
  // edges 2 and 6.
  const CellRect expected{2, 3, 6, 6};
  EXPECT_EQ(SpanningCells(5, 5, 2, 3), expected);
  EXPECT_EQ(SpanningCells(2, 3, 5, 5), expected);
  EXPECT_EQ(SpanningCells(2, 5, 5, 3), expected);
  EXPECT_EQ(SpanningCells(4, 4, 4, 4), (CellRect{4, 4, 5, 5}));
  // The union takes the smaller left and top and the larger right and bottom, here 2, 1, 7 and 5.
  EXPECT_EQ(CoveringCells({2, 3, 4, 5}, {3, 1, 7, 4}), (CellRect{2, 1, 7, 5}));
}

TEST(CellGrid, OnlyTheCellsOnThePageRemain) {
  EXPECT_EQ(CellsOnPage({10, 2, 16, 5}, 12, 20), (CellRect{10, 2, 12, 5}));
  EXPECT_EQ(CellsOnPage({10, 2, 16, 5}, 16, 4), (CellRect{10, 2, 16, 4}));
  // Column 12 is already past a page 12 columns wide, so only emptiness is checked, not the edges.
  EXPECT_TRUE(CellsOnPage({12, 2, 16, 5}, 12, 20).Empty());
  EXPECT_EQ(CellsOnPage({0, 0, 3, 3}, 8, 8), (CellRect{0, 0, 3, 3}));
}

TEST(CellGrid, ACornerSnapsDownToACellOfTheArea) {
  struct Case {
    int32_t v, extent, cell, expected;
  };
  // The last cell starts at 384 - 24 = 360, which caps 384 and 900; an extent of 0 gives 0, not
  // -24.
  const Case cases[] = {
      {-50, 384, 24, 0},   {0, 384, 24, 0},    {47, 384, 24, 24},  {48, 384, 24, 48},
      {383, 384, 24, 360}, {384, 384, 24, 360}, {900, 384, 24, 360}, {5, 0, 24, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SnapToCell(c.v, c.extent, c.cell), c.expected) << c.v << " in " << c.extent;
}

}  // namespace
}  // namespace vorbelle
