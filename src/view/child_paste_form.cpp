// Pasting the tile clipboard into a ROM view: the block floats over the view
// as a picture that the mouse moves and that snaps to the cell grid, until
// the next press on the view writes it into the image in the view's format.

#include <QScrollBar>

#include "codec/image_blocks.h"
#include "platform/platform.h"
#include "view/child_form.h"
#include "view/paste_area_widget.h"
#include "view/paste_block_widget.h"
#include "workspace/workspace.h"

namespace vorbelle {

namespace {

constexpr const char* kPlanesLostQuestion =
    "Τα αρχικά γραφικά έχουν μεγαλύτερη ανάλυση από του προορισμού. Κάποια bitplanes θα χαθούν. Να επικολληθούν;   ";

}  // namespace

void TChildForm::Paste1Click() {
  if (!Workspace->ClipFull) return;
  if (Workspace->ClipTiles.BitsPerPixel > BitsPerPixel &&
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

  PastePanel = new TPasteBlock(PasteArea);
  PastePanel->SetBlock(Workspace->ClipTiles, Zoom);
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

bool TChildForm::EndPlacing() {
  if (!Placing || !PastePanel) return false;
  Placing = false;
  PasteMoving = false;
  PastePanel->hide();
  PastePanel->FreeTiles();
  return true;
}

bool TChildForm::CommitPaste() {
  if (!Placing || !PastePanel) return false;
  // Reckoned from the page shown now: a block placed before a scroll lands on
  // the same screen cell of the new page. Rows of the block follow the page's.
  const int64_t at = CellOffset(PasteCol, PasteRow);
  // What the block overwrites is kept, however much: "&Αναίρεση" takes it back.
  const TTileBitmap& block = PastePanel->Block;
  const std::vector<ByteRange> runs = BlockRuns(block.ColCount, block.RowCount, BytesPerTile, at, Cols, RomSize);
  const bool undoKept = Workspace->KeepBlockUndo(this, runs);
  Modified = true;
  // Announced: the page, the tile editor and the arranger's cells show the
  // pasted pixels, so that none of them writes the old ones back over them.
  if (!runs.empty())
    Workspace->Write(this, runs.front().Begin, runs.back().End,
                     [&] { PastePanel->WriteAt(TileFormat, Bytes(), at, Cols); });
  EndPlacing();
  ShowModified();  // also when no tile of the block lay inside the image
  return undoKept;
}

void TChildForm::CancelPaste() { EndPlacing(); }

void TChildForm::KeepPasteOnPage() {
  if (!Placing || !PastePanel) return;
  PasteCol = std::clamp(PasteCol, 0, Cols - 1);
  PasteRow = std::clamp(PasteRow, 0, Rows - 1);
  PastePanel->SetZoom(Zoom);
  PastePanel->move(PasteCol * CellWidth, PasteRow * CellHeight);
}

}  // namespace vorbelle
