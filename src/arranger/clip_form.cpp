#include "arranger/clip_form.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "arranger/drag_label_widget.h"
#include "codec/decode.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/stretch_dib.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "shell/tool_window_ui.h"

namespace vorbelle {

TClipForm* ClipForm = nullptr;

TClipForm::TClipForm(QWidget* parent) : QWidget(parent, ToolWindowFlags()) {
  setWindowTitle(QStringLiteral("Πρόχειρο"));
  setFixedSize(ArrangerCols * ArrangerCellSize, ArrangerRows * ArrangerCellSize);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Right presses stamp; they bring no context menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
  move(545, 103);

  DragLabel = new TDragLabel(Qt::green, this);  // lime

  TileBitmap.TileWidth = TileBitmap.TileHeight = 8;
  TileBitmap.ColCount = ArrangerCols;
  TileBitmap.RowCount = ArrangerRows;
  CreateTileDib(TileBitmap);
  std::fill_n(TileBitmap.Bits, TileBitmap.ImageSize, EmptyCellIndex);
  for (int r = 0; r < ArrangerRows; ++r)
    for (int c = 0; c < ArrangerCols; ++c) {
      Cells[size_t(r)][size_t(c)].Col = c;
      Cells[size_t(r)][size_t(c)].Row = r;
    }
  picture_ = QImage(width(), height(), QImage::Format_RGB32);
  FormPaint();
}

// --- painting ---

void TClipForm::FormPaint() {
  StretchDIBits(picture_, picture_.rect(), TileBitmap,
                QRect(0, 0, TileBitmap.PixelWidth(), TileBitmap.PixelHeight()));
  update();
}

void TClipForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

// --- cells ---

TArrangerCell* TClipForm::CellAt(int x, int y) {
  // A point beside the board, even by a pixel, has no cell.
  if (x < 0 || y < 0) return nullptr;
  const int c = x / ArrangerCellSize;
  const int r = y / ArrangerCellSize;
  if (c >= ArrangerCols || r >= ArrangerRows) return nullptr;
  return &Cells[size_t(r)][size_t(c)];
}

void TClipForm::DecodeCell(const TArrangerCell& cell) {
  if (cell.Empty() || int64_t(cell.Offset) + cell.BytesPerTile > cell.View->RomSize) return;
  SetDecodeFormat(TileBitmap, cell.Format);
  TileBitmap.DestCol = cell.Col;
  TileBitmap.DestRow = cell.Row;
  TileBitmap.DecodeCols = TileBitmap.DecodeRows = 1;
  TileBitmap.SkipTiles = 0;
  DecodeTiles(cell.View->RomData + cell.Offset, TileBitmap);
}

void TClipForm::TakePalette(const TPalette& palette) {
  Palette = palette;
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

void TClipForm::TakeEditedTile(const TChildForm* view, int32_t offset,
                               const TTileBitmap& editorBitmap) {
  bool changed = false;
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.Shows(view, offset)) {
        CopyCell(TileBitmap, cell.Col, cell.Row, editorBitmap, 0, 0);
        changed = true;
      }
  if (changed) FormPaint();
}

void TClipForm::RedecodeTile(const TChildForm* view, int32_t offset, TTileFormat format) {
  bool changed = false;
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.Shows(view, offset)) {
        // Read as the undone commit wrote it; the cell keeps its own fields.
        TArrangerCell asCommitted = cell;
        asCommitted.Format = format;
        asCommitted.BytesPerTile = FormatInfo(format).BytesPerTile;
        DecodeCell(asCommitted);
        changed = true;
      }
  if (changed) FormPaint();
}

void TClipForm::ForgetView(const TChildForm* view) {
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.View == view) {
        cell.View = nullptr;
        FillCell(TileBitmap, cell.Col, cell.Row, EmptyCellIndex);
      }
  FormPaint();
}

void TClipForm::StepCellPaletteRow(TUDBtnType button) {
  if (!CurrentCell || CurrentCell->Empty()) return;
  const int32_t bpp = CurrentCell->BitsPerPixel;
  const int32_t rows = 256 >> bpp;
  int32_t& row = CurrentCell->PaletteRow;
  if (button == btNext)
    row = row + 1 >= rows ? 0 : row + 1;
  else
    row = row - 1 < 0 ? rows - 1 : row - 1;
  const int32_t stride = TileBitmap.PixelWidth();
  const uint8_t mask = uint8_t((1 << bpp) - 1);
  uint8_t* first = TileBitmap.Bits + CurrentCell->Row * 8 * stride + CurrentCell->Col * 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t& p = first[y * stride + x];
      p = uint8_t((p & mask) | (row << bpp));
    }
  FormPaint();
}

// --- drops, presses and stamping ---

bool TClipForm::FormDragOver(int, int) { return true; }

void TClipForm::FormDragDrop(int x, int y) {
  TArrangerCell* cell = CellAt(x, y);
  TChildForm* source = MainForm->DragView;
  if (!cell || !source) return;
  CurrentCell = cell;
  cell->View = source;
  cell->Format = MainForm->DragTile.Format;
  cell->PaletteRow = 0;
  cell->Offset = MainForm->DragOffset;
  cell->BitsPerPixel = MainForm->DragTile.BitsPerPixel;
  cell->BytesPerTile = MainForm->DragTile.BytesPerTile;
  DecodeCell(*cell);
  FormPaint();
}

void TClipForm::ShowCellInTools(const TArrangerCell& cell) {
  // The arranger is the active window but did not take the tool windows when
  // it was activated, having no filled cell then: it takes them now.
  if (MainForm->ActiveView != this && isActiveWindow() && CurrentCell == &cell) {
    FormActivate();
    return;
  }
  EditForm->LoadTile(cell.View, cell.Offset, cell.Format,
                     TilePixels{&TileBitmap, cell.Col, cell.Row}, TileBitmap);
  // Until the arranger is activated the palette window serves another
  // window, whose colours a depth of this cell's must not rewrite.
  if (MainForm->ActiveView != this) return;
  PalForm->BitsPerPixel = cell.BitsPerPixel;
  PalForm->RefreshPalette();
}

void TClipForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  if (button == Qt::LeftButton) {
    TArrangerCell* cell = CellAt(x, y);
    if (!cell) return;
    CurrentCell = cell;
    if (cell->Empty()) return;
    ShowCellInTools(*cell);
    EditForm->SpeedButton4->setEnabled(cell->View->Undo.UndoCount > 0);
    MainForm->SetDragSource(cell->View, cell->Offset, cell->Format);
    DragLabel->BeginDrag({x, y});
    return;
  }
  if (!MainForm->DragView) return;
  Stamping = true;
  FormDragDrop(x, y);
  if (TArrangerCell* cell = CellAt(x, y)) ShowCellInTools(*cell);
}

void TClipForm::FormMouseMove(TShiftState, int x, int y) {
  if (Stamping) FormDragDrop(x, y);
}

void TClipForm::FormMouseUp(Qt::MouseButton, TShiftState, int, int) { Stamping = false; }

// --- activation ---

void TClipForm::FormActivate() {
  if (!CurrentCell || CurrentCell->Empty()) return;
  // Qt tells the new window of its activation before the old one of its
  // loss: the palette window hands its indexes back to the window it served
  // before it takes the arranger's.
  PalForm->HandBack();
  MainForm->ActiveView = this;
  PalForm->HandIn(&TileBitmap, &Palette, FGIndex, BGIndex, CurrentCell->BitsPerPixel, PaletteRow,
                  PalForm->EntryCount);
  EditForm->LoadTile(CurrentCell->View, CurrentCell->Offset, CurrentCell->Format,
                     TilePixels{&TileBitmap, CurrentCell->Col, CurrentCell->Row}, TileBitmap);
  PalForm->RefreshPalette();
  EditForm->FormPaint();
}

// --- events ---

void TClipForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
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
