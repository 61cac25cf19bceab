// The selection of a ROM view: a rectangle of page cells, highlighted on the
// back buffer, and its copy into the tile clipboard that all views share.

#include <QAction>

#include "codec/image_blocks.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

void TChildForm::SetSelection(const CellRect& cells) {
  SelLeft = cells.Left;
  SelTop = cells.Top;
  SelRight = cells.Right;
  SelBottom = cells.Bottom;
}

QRect TChildForm::PixelsOf(const CellRect& cells) const {
  return QRect(cells.Left * CellWidth, cells.Top * CellHeight, cells.Width() * CellWidth,
               cells.Height() * CellHeight)
      .intersected(BackBuffer.rect());
}

void TChildForm::ShowCells(const CellRect& cells) { update(PixelsOf(cells)); }

void TChildForm::EndSelection() {
  SelShown = false;
  Selecting = false;
}

void TChildForm::KeepSelectionOnPage() {
  if (!SelShown) return;
  const CellRect on = CellsOnPage(Selection(), Cols, Rows);
  if (on.Empty()) {
    EndSelection();
    return;
  }
  SetSelection(on);
  SelAnchorCol = std::min(SelAnchorCol, Cols - 1);
  SelAnchorRow = std::min(SelAnchorRow, Rows - 1);
}

void TChildForm::Edit1Click() {
  Copy1->setEnabled(SelShown);
  ExportBitmap1->setEnabled(SelShown);
  Paste1->setEnabled(Workspace->ClipFull);
  Undodrop1->setEnabled(Workspace->DropUndoValid);
  RevertSelection1->setEnabled(SelShown);
}

void TChildForm::Copy1Click() {
  if (!SelShown) return;
  const int32_t w = Selection().Width();
  const int32_t h = Selection().Height();
  const int64_t source = CellOffset(SelLeft, SelTop);
  TTileBitmap& clip = Workspace->ClipTiles;
  clip.TileWidth = TileWidth;
  clip.TileHeight = TileHeight;
  clip.ColCount = w;
  clip.RowCount = h;
  CreateTileDib(clip);
  SetDecodeFormat(clip, TileFormat);
  clip.SkipTiles = Cols - w;
  clip.DestCol = 0;
  clip.DestRow = 0;
  clip.DecodeCols = w;
  clip.DecodeRows = h;
  CopyColours(clip, TileBitmap);
  // Read again from the image bytes, not taken from the screen; past the end
  // of a short image the block holds colour 0, as the view shows there.
  std::vector<uint8_t> padded;
  DecodeTilesWithin(Bytes(), source, clip, padded);
  Workspace->ClipboardWritten(true);
}

}  // namespace vorbelle
