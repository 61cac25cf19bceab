#include "palette/palette_row.h"

#include <algorithm>

namespace vorbelle {

void WriteRowIntoColourTable(TTileBitmap& bitmap, const TPalette& palette, int32_t rowSize,
                             int32_t rowBase) {
  // Never past the palette, whatever row and depth are asked for.
  const int32_t count = std::clamp(rowSize, 0, int32_t(palette.size()) - std::max(rowBase, 0));
  for (int32_t i = 0; i < count; ++i) {
    const Bgr& c = palette[size_t(rowBase + i)];
    bitmap.Info.bmiColors[size_t(i)] = RgbQuad{c.Blue, c.Green, c.Red, 0};
  }
}

}  // namespace vorbelle
