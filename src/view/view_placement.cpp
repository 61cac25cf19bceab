/*
 * Picks the corner for a new window by pricing every pairing of candidate left and top edges and
 * keeping the cheapest. Rectangle intersections give the price: hidden area first, then area
 * covered of other windows, then position as the tie-break.
 */
#include "view/view_placement.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace vorbelle {

namespace {

PlacementRect Intersection(const PlacementRect& a, const PlacementRect& b) {
  const int x = std::max(a.X, b.X), y = std::max(a.Y, b.Y);
  const int w = std::min(a.Right(), b.Right()) - x, h = std::min(a.Bottom(), b.Bottom()) - y;
  // Rectangles that only touch have a zero width or height here, so they count as disjoint.
  return w > 0 && h > 0 ? PlacementRect{x, y, w, h} : PlacementRect{};
}

int64_t Overlap(const PlacementRect& a, const PlacementRect& b) {
  const PlacementRect both = Intersection(a, b);
  return int64_t(both.Width) * both.Height;
}

}  // namespace

PlacementPoint PlaceNewView(const PlacementRect& area, int width, int height,
                            std::span<const PlacementRect> above,
                            std::span<const PlacementRect> beside) {
  // The best place touches the area's edges or an edge of another window, so
  // those edges are the only candidates.
  std::vector<int> xs = {area.X, area.Right() - width};
  std::vector<int> ys = {area.Y, area.Bottom() - height};
  for (auto windows : {above, beside})
    for (const PlacementRect& r : windows) {
      xs.insert(xs.end(), {r.X - width, r.Right()});
      ys.insert(ys.end(), {r.Y - height, r.Bottom()});
    }

  const int64_t whole = int64_t(width) * height;
  PlacementPoint best{area.X, area.Y};
  std::tuple<int64_t, int64_t, int, int> bestCost{INT64_MAX, INT64_MAX, 0, 0};
  for (int y : ys) {
    // The area's own corner passes both skips, so a view larger than the area still gets a place.
    if (y < area.Y) continue;
    for (int x : xs) {
      if (x < area.X) continue;
      const PlacementRect place{x, y, width, height};
      const PlacementRect seen = Intersection(place, area);
      // Overlapped with itself, seen yields its own area: a 100 x 50 view with 20 columns outside
      // has 5000 - 4000 = 1000 hidden.
      int64_t hidden = whole - Overlap(seen, seen);
      for (const PlacementRect& r : above) hidden += Overlap(seen, r);
      int64_t covered = 0;
      for (const PlacementRect& r : beside) covered += Overlap(place, r);
      const std::tuple<int64_t, int64_t, int, int> cost{hidden, covered, y, x};
      if (cost < bestCost) {
        bestCost = cost;
        best = {x, y};
      }
    }
  }
  return best;
}

}  // namespace vorbelle
