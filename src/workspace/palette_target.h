#pragma once
// TPaletteTarget: a window the palette window and the tile editor can serve:
// a ROM view or the arranger. It owns its palette, its colour indexes and its
// row; the tool windows read and write them here and keep no copies.

#include <cstdint>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"

namespace vorbelle {

class TPaletteTarget {
 public:
  virtual ~TPaletteTarget() = default;

  TPalette Palette{};
  uint8_t FGIndex = 1;
  uint8_t BGIndex = 0;
  int32_t PaletteRow = 0;

  // The bitmap whose colour table shows the row.
  virtual TTileBitmap& ColourTable() = 0;
  // The depth whose rows are shown (1..4 bits per pixel).
  virtual int32_t PaletteBitsPerPixel() const = 0;
  // The entries in use, which bound the rows the palette window offers.
  virtual int32_t PaletteEntryCount() const = 0;
  // The row has just been written into the colour table: shows it.
  virtual void PaletteApplied() = 0;
  // A colour of the palette was edited.
  virtual void PaletteEdited() {}
  // Steps the row its own way and returns true, or returns false when the
  // palette window's up-down steps PaletteRow.
  virtual bool StepOwnPaletteRow(bool /*up*/) { return false; }
};

}  // namespace vorbelle
