#pragma once
// Where a new view opens in the frame's client area.

#include <cstdint>
#include <span>

namespace vorbelle {

struct PlacementRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  int Right() const { return X + Width; }
  int Bottom() const { return Y + Height; }
  friend bool operator==(const PlacementRect&, const PlacementRect&) = default;
};

struct PlacementPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const PlacementPoint&, const PlacementPoint&) = default;
};

// The top-left corner for a new view of width x height in `area`. The view
// goes where the least of it is hidden: under the tool windows (`above`,
// which stay over it) or outside the area; among equally hidden places, where
// it covers the least of the other views (`beside`), then the highest, then
// the leftmost. Never left of or above the area's corner.
PlacementPoint PlaceNewView(const PlacementRect& area, int width, int height,
                            std::span<const PlacementRect> above,
                            std::span<const PlacementRect> beside);

}  // namespace vorbelle
