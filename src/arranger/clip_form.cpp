/*
 * Keeps a board of tiles borrowed from open views and shows it through two images. Cells record
 * where a tile lies; DecodeCell turns those bytes into colour indices in the shared TileBitmap,
 * FormPaint enlarges that into picture_, and paintEvent only copies picture_ to the screen. So a
 * change to cells or colours shows once FormPaint has run. Workspace signals decode cells again
 * when their bytes change and empty them when their view closes. Presses set CurrentCell, which
 * the tile editor, the palette window and palette row steps then work on.
 */
#include "arranger/clip_form.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "arranger/tile_drag_ui.h"
#include "codec/decode.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/stretch_dib.h"
#include "platform/tool_window.h"
#include "workspace/workspace.h"

namespace vorbelle {

TClipForm* ClipForm = nullptr;

TClipForm::TClipForm(QWidget* parent) : QWidget(parent, ToolWindowFlags()) {
  setWindowTitle(QStringLiteral("Πρόχειρο"));
  setFixedSize(ArrangerCols * ArrangerCellSize, ArrangerRows * ArrangerCellSize);
  // Qt no longer clears the background, so paintEvent must cover the whole window; picture_ has
  // the window's size, 384 x 256, and does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Right presses stamp; they bring no context menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
  move(545, 103);

  TileDrag = new TTileDrag(this);

  // The sizes go in before CreateTileDib, and Bits and ImageSize are used only after it. 24 x 16
  // tiles of 8 pixels make 192 x 128 pixels.
  TileBitmap.TileWidth = TileBitmap.TileHeight = 8;
  TileBitmap.ColCount = ArrangerCols;
  TileBitmap.RowCount = ArrangerRows;
  CreateTileDib(TileBitmap);
  std::fill_n(TileBitmap.Bits, TileBitmap.ImageSize, EmptyCellIndex);
  // Col and Row are set once here and a drop leaves them alone: DecodeCell and FillCell find a
  // cell's pixels by them.
  for (int r = 0; r < ArrangerRows; ++r)
    for (int c = 0; c < ArrangerCols; ++c) {
      Cells[size_t(r)][size_t(c)].Col = c;
      Cells[size_t(r)][size_t(c)].Row = r;
    }
  picture_ = QImage(width(), height(), QImage::Format_RGB32);
  FormPaint();

  // Cells hold plain pointers to views, so ViewClosing must reach ForgetView before a view's bytes
  // go.
  connect(Workspace, &TWorkspace::TileBytesChanged, this, &TClipForm::TileBytesChanged);
  connect(Workspace, &TWorkspace::ViewClosing, this, &TClipForm::ForgetView);
}

// --- painting ---

void TClipForm::FormPaint() {
  // Each pixel of a tile a 2 x 2 block, in one pass.
  DrawTilesZoomed(picture_, TileBitmap, ArrangerCellSize / 8, std::nullopt);
  update();
}

void TClipForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

// --- cells ---

TArrangerCell* TClipForm::CellAt(int x, int y) {
  // Truncated toward zero: the points just left of or above the board belong
  // to its first column or row.
  const int c = x / ArrangerCellSize;
  const int r = y / ArrangerCellSize;
  // x = 383 gives column 23 and x = 384 gives 24, which is outside; on the left, only x = -16 and
  // beyond gives a negative column.
  if (c < 0 || r < 0 || c >= ArrangerCols || r >= ArrangerRows) return nullptr;
  return &Cells[size_t(r)][size_t(c)];
}

void TClipForm::DecodeCell(const TArrangerCell& cell) {
  // A tile that its view does not hold is not read, and the cell's pixels stay as they were.
  if (cell.Empty() || !cell.View->HoldsTile(cell.Offset, cell.BytesPerTile)) return;
  // TileBitmap serves all cells, which may differ in format, so format and destination are set
  // anew before each decode.
  SetDecodeFormat(TileBitmap, cell.Format);
  TileBitmap.DestCol = cell.Col;
  TileBitmap.DestRow = cell.Row;
  TileBitmap.DecodeCols = TileBitmap.DecodeRows = 1;
  TileBitmap.SkipTiles = 0;
  DecodeTiles(cell.View->RomData + cell.Offset, TileBitmap);
  // The cell shows its tile in its own row: the row's bits stay on its pixels.
  const int32_t stride = TileBitmap.PixelWidth();
  // The row goes above the tile's own bits: at 4 bits per pixel, row 3 gives 48, and pixel value 5
  // becomes 53. The OR relies on the decode just above having rewritten the pixels; on top of old
  // row bits, rows 1 and 2 would mix into 3.
  const uint8_t rowBits = uint8_t(cell.PaletteRow << cell.BitsPerPixel);
  if (rowBits == 0) return;
  uint8_t* first = TileBitmap.Bits + cell.Row * 8 * stride + cell.Col * 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) first[y * stride + x] |= rowBits;
}

void TClipForm::ForEachCellShowing(const TOpenImage* view, int64_t begin, int64_t end,
                                   const std::function<void(TArrangerCell&)>& fn) {
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.ShowsBytesOf(view, begin, end)) fn(cell);
}

void TClipForm::TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end) {
  // Several cells may show the same bytes, so all are decoded first and the board is painted once,
  // or not at all if none was touched.
  bool changed = false;
  ForEachCellShowing(view, begin, end, [&](TArrangerCell& cell) {
    DecodeCell(cell);
    changed = true;
  });
  if (changed) FormPaint();
}

void TClipForm::ForgetView(const TOpenImage* view) {
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.View == view) {
        // Only View decides whether a cell is empty; the other fields keep old values until the
        // next drop. CurrentCell may still point here, so its users test Empty().
        cell.View = nullptr;
        FillCell(TileBitmap, cell.Col, cell.Row, EmptyCellIndex);
      }
  FormPaint();
}

void TClipForm::TakePalette(const TPalette& palette) {
  Palette = palette;
  // Stops at 15, so entry 16, the colour of empty cells, is left alone.
  for (size_t i = 0; i < 16; ++i)
    TileBitmap.Info.bmiColors[i] = RgbQuad{palette[i].Blue, palette[i].Green, palette[i].Red, 0};
  FormPaint();
}

void TClipForm::ClearCells() {
  for (auto& row : Cells)
    for (TArrangerCell& cell : row) {
      cell.View = nullptr;
      FillCell(TileBitmap, cell.Col, cell.Row, EmptyCellIndex);
    }
  FormPaint();
}

void TClipForm::StepCellPaletteRow(bool up) {
  if (!CurrentCell || CurrentCell->Empty()) return;
  // At 4 bits per pixel there are 16 rows: up from 15 wraps to 0, down from 0 to 15. This bound
  // also keeps the shifted row within a byte in DecodeCell, 15 << 4 being 240.
  const int32_t rows = 256 >> CurrentCell->BitsPerPixel;
  int32_t& row = CurrentCell->PaletteRow;
  if (up)
    row = row + 1 >= rows ? 0 : row + 1;
  else
    row = row - 1 < 0 ? rows - 1 : row - 1;
  DecodeCell(*CurrentCell);
  FormPaint();
}

// --- as the palette window's target ---

void TClipForm::PaletteApplied() {
  // The palette window works on all 256 entries of this table, 16 included, so the grey is put
  // back before painting.
  TileBitmap.Info.bmiColors[16] = RgbQuad{64, 64, 64, 0};  // empty cells
  FormPaint();
}

bool TClipForm::StepOwnPaletteRow(bool up) {
  StepCellPaletteRow(up);
  return true;
}

// --- drops, presses and stamping ---

bool TClipForm::FormDragOver(int, int) { return true; }

void TClipForm::FormDragDrop(int x, int y) {
  TArrangerCell* cell = CellAt(x, y);
  const TWorkspace& ws = *Workspace;
  // Off the board or without a drag source nothing changes, not even the current cell.
  if (!cell || !ws.DragView) return;
  CurrentCell = cell;
  cell->View = ws.DragView;
  cell->Format = ws.DragTile.Format;
  // A drop starts in row 0 again, even on a cell whose row had been stepped.
  cell->PaletteRow = 0;
  cell->Offset = ws.DragOffset;
  cell->BitsPerPixel = ws.DragTile.BitsPerPixel;
  cell->BytesPerTile = ws.DragTile.BytesPerTile;
  DecodeCell(*cell);
  FormPaint();
}

void TClipForm::LoadCellIntoEditor(const TArrangerCell& cell) {
  EditForm->LoadTile(cell.View, cell.Offset, cell.Format,
                     TilePixels{&TileBitmap, cell.Col, cell.Row}, TileBitmap);
}

void TClipForm::ServeCell(TArrangerCell& cell) {
  CurrentCell = &cell;
  // FormActivate does the same loading for CurrentCell, set just above, and also makes the
  // arranger the served window.
  if (Workspace->ActiveView() != this) {
    FormActivate();
    return;
  }
  LoadCellIntoEditor(cell);
  ShownBitsPerPixel = cell.BitsPerPixel;
  PalForm->RefreshPalette();  // in the cell's depth
}

void TClipForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  if (button == Qt::LeftButton) {
    TArrangerCell* cell = CellAt(x, y);
    if (!cell) return;
    CurrentCell = cell;
    if (cell->Empty()) return;
    ServeCell(*cell);
    EditForm->SpeedButton4->setEnabled(cell->View->Undo.UndoCount > 0);
    // The source must be set before a drag can drop, since FormDragDrop reads it from the
    // workspace. It also stays as the tile that later stamps use.
    Workspace->SetDragSource(cell->View, cell->Offset, cell->Format);
    TileDrag->BeginDrag({x, y}, button);
    return;
  }
  if (!Workspace->DragView) return;
  // Set even when the press misses the board, so moving onto it with the button held starts
  // stamping.
  Stamping = true;
  FormDragDrop(x, y);
  if (TArrangerCell* cell = CellAt(x, y); cell && !cell->Empty()) ServeCell(*cell);
}

void TClipForm::FormMouseMove(TShiftState, int x, int y) {
  if (Stamping) FormDragDrop(x, y);
}

void TClipForm::FormMouseUp(Qt::MouseButton, TShiftState, int, int) { Stamping = false; }

// --- activation ---

void TClipForm::FormActivate() {
  if (!CurrentCell || CurrentCell->Empty()) return;
  Workspace->SetActiveView(this);
  LoadCellIntoEditor(*CurrentCell);
  ShownBitsPerPixel = CurrentCell->BitsPerPixel;
  PalForm->RefreshPalette();
  EditForm->FormPaint();
}

// --- events ---

void TClipForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The event comes on losing activation too; only gaining it should switch the tool windows.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TClipForm::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseDown(event->button(), ShiftState(*event), p.x(), p.y());
}

void TClipForm::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseMove(ShiftState(*event), p.x(), p.y());
}

void TClipForm::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseUp(event->button(), ShiftState(*event), p.x(), p.y());
}

void TClipForm::closeEvent(QCloseEvent* event) { event->accept(); }

}  // namespace vorbelle
