// Pasting the tile clipboard into a ROM view: the block floats over the view
// as a picture that the mouse moves and that snaps to the cell grid, until
// the next press on the view writes it into the image in the view's format.

#include <QScrollBar>

#include "codec/encode.h"
#include "codec/image_blocks.h"
#include "editor/edit_form.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "view/paste_block_widget.h"

namespace vorbelle {

namespace {

constexpr const char* kPlanesLostQuestion =
    "Τα αρχικά γραφικά έχουν μεγαλύτερη ανάλυση από του προορισμού. Κάποια bitplanes θα χαθούν. Να επικολληθούν;   ";

}  // namespace

void TChildForm::Paste1Click() {
  if (!MainForm->ClipFull) return;
  if (ClipTiles->BitsPerPixel > BitsPerPixel &&
      MessageBox(QString::fromUtf8(kPlanesLostQuestion), QStringLiteral("Vorbelle"),
                 MB_ICONQUESTION | MB_YESNO) != IDYES)
    return;
  BeginPaste();
}

void TChildForm::BeginPaste() {
  // A block still waiting is dropped without being written.
  delete PastePanel;
  PastePanel = nullptr;
  Placing = false;
  PasteMoving = false;

  PastePanel = new TPasteBlock(this);
  PastePanel->SetBlock(*ClipTiles, Zoom);
  PastePanel->move(0, 0);
  PastePanel->OnMouseDown = [this](Qt::MouseButton b, TShiftState s, int x, int y) {
    PasteImageMouseDown(b, s, x, y);
  };
  PastePanel->OnMouseMove = [this](TShiftState s, int x, int y) { PasteImageMouseMove(s, x, y); };
  PastePanel->OnMouseUp = [this](Qt::MouseButton b, TShiftState s, int x, int y) {
    PasteImageMouseUp(b, s, x, y);
  };
  PasteCol = 0;
  PasteRow = 0;
  PastePanel->show();
  Placing = true;
  ScrollBar->raise();  // the block passes under the scroll bar
}

// The widget that takes a press keeps every mouse event until the last
// button is released, so the block keeps the mouse while it moves.
void TChildForm::PasteImageMouseDown(Qt::MouseButton, TShiftState, int x, int y) {
  PasteMoving = true;
  PasteGrabX = x;
  PasteGrabY = y;
}

void TChildForm::PasteImageMouseMove(TShiftState, int x, int y) {
  if (!PasteMoving) return;
  // The grab point stays under the cursor; no limits while moving.
  PastePanel->move(PastePanel->x() + x - PasteGrabX, PastePanel->y() + y - PasteGrabY);
}

void TChildForm::PasteImageMouseUp(Qt::MouseButton, TShiftState, int, int) {
  PasteMoving = false;
  if (CellWidth <= 0 || CellHeight <= 0) return;
  // The top-left tile lands on a cell of the page; the rest may reach past
  // the right or bottom edge.
  const int left = SnapToCell(PastePanel->x(), BackBuffer.width(), CellWidth);
  const int top = SnapToCell(PastePanel->y(), BackBuffer.height(), CellHeight);
  PastePanel->move(left, top);
  PasteCol = left / CellWidth;
  PasteRow = top / CellHeight;
}

void TChildForm::CommitPaste() {
  if (!Placing || !PastePanel) return;
  Placing = false;
  PasteMoving = false;
  PastePanel->hide();
  // Reckoned from the page shown now: a block placed before a scroll lands on
  // the same screen cell of the new page.
  const int64_t destination =
      int64_t(Offset) + int64_t(PasteRow) * BytesPerRow + int64_t(PasteCol) * BytesPerTile;
  TTileBitmap& block = PastePanel->Block;
  block.SrcCol = 0;
  block.SrcRow = 0;
  block.EncodeSkipTiles = Cols - block.ColCount;
  SetEncodeFormat(block, TileFormat);
  block.EncodeCols = block.ColCount;
  block.EncodeRows = block.RowCount;
  EncodeTilesWithin(block, {RomData, size_t(RomSize)}, destination);
  Modified = true;
  // The tile editor shows the new pixels of its tile, so that its next
  // stroke does not write the old ones back over the paste.
  EditForm->TileBytesWritten(this, destination, destination + EncodeSpan(block));
  DecodePage();
  FormPaint();
}

void TChildForm::CancelPaste() {
  if (!Placing || !PastePanel) return;
  Placing = false;
  PasteMoving = false;
  PastePanel->hide();
}

void TChildForm::KeepPasteOnPage() {
  if (!Placing || !PastePanel) return;
  PasteCol = std::clamp(PasteCol, 0, Cols - 1);
  PasteRow = std::clamp(PasteRow, 0, Rows - 1);
  PastePanel->SetZoom(Zoom);
  PastePanel->move(PasteCol * CellWidth, PasteRow * CellHeight);
}

}  // namespace vorbelle
