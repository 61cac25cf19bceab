#include "view/view_placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vorbelle {

void PrintTo(const PlacementPoint& p, std::ostream* os) { *os << "(" << p.X << ", " << p.Y << ")"; }

namespace {

// A frame's client area of 1280 x 900 with the tool windows where they first
// show, moved into the area's coordinates, and views of 402 x 415.
constexpr PlacementRect kArea{0, 0, 1280, 900};
const std::vector<PlacementRect> kToolWindows = {
    {545, 40, 386, 278}, {545, 318, 210, 150}, {545, 497, 433, 104}};
constexpr int kWidth = 402, kHeight = 415;

TEST(PlaceNewView, TakesTheFirstPlaceThatNothingHides) {
  struct Case {
    const char* what;
    std::vector<PlacementRect> above, beside;
    PlacementPoint expected;
  };
  const Case cases[] = {
      {"an empty frame", {}, {}, {0, 0}},
      {"an empty frame with the tool windows", kToolWindows, {}, {0, 0}},
      // Beside the first view lies under the tool windows: below it instead.
      {"a second view", kToolWindows, {{0, 0, kWidth, kHeight}}, {0, 415}},
      // Without tool windows the second view goes beside the first.
      {"a second view, no tool windows", {}, {{0, 0, kWidth, kHeight}}, {402, 0}},
      // Nowhere is a third view wholly free: it shows whole, just left of
      // the tool windows, over as little of the other views as it can.
      {"a third view",
       kToolWindows,
       {{0, 0, kWidth, kHeight}, {0, 415, kWidth, kHeight}},
       {545 - kWidth, 900 - kHeight}},
      {"a view moved away", kToolWindows, {{600, 500, kWidth, kHeight}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceNewView(kArea, kWidth, kHeight, c.above, c.beside), c.expected);
  }
}

TEST(PlaceNewView, WhereEveryPlaceIsPartlyHiddenTheLeastHiddenWins) {
  // A 600-wide area with a tool window over its middle: a 300-wide view fits
  // beside it on neither side without showing less.
  const PlacementRect area{0, 0, 600, 400};
  const std::vector<PlacementRect> above = {{200, 0, 250, 400}};
  // Left of the tool window 200 columns show, right of it 150: the left wins.
  EXPECT_EQ(PlaceNewView(area, 300, 200, above, {}), (PlacementPoint{0, 0}));
  // A view wider than the area starts at its corner and runs past its edge.
  EXPECT_EQ(PlaceNewView(area, 900, 100, {}, {}), (PlacementPoint{0, 0}));
  // A frame area that does not start at 0 keeps the view inside it.
  const PlacementRect offset{50, 30, 600, 400};
  EXPECT_EQ(PlaceNewView(offset, 100, 100, {}, {}), (PlacementPoint{50, 30}));
}

}  // namespace
}  // namespace vorbelle
