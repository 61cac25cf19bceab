#include "arranger/clip_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>

#include "codec/decode.h"
#include "platform/stretch_dib.h"
#include "shell/tool_window_ui.h"

namespace vorbelle {

TClipForm* ClipForm = nullptr;

TClipForm::TClipForm(QWidget* parent) : QWidget(parent, ToolWindowFlags()) {
  setWindowTitle(QStringLiteral("Πρόχειρο"));
  setFixedSize(384, 256);
  setAttribute(Qt::WA_OpaquePaintEvent);
  move(545, 103);

  DragLabel = new QLabel(QStringLiteral("Drag"), this);
  DragLabel->setStyleSheet(QStringLiteral("color: lime"));
  DragLabel->hide();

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
  picture_ = QImage(384, 256, QImage::Format_RGB32);
  FormPaint();
}

void TClipForm::FormPaint() {
  StretchDIBits(picture_, picture_.rect(), TileBitmap,
                QRect(0, 0, TileBitmap.PixelWidth(), TileBitmap.PixelHeight()));
  update();
}

void TClipForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void TClipForm::TakePalette(const TPalette& palette) {
  Palette = palette;
  for (size_t i = 0; i < 16; ++i)
    TileBitmap.Info.bmiColors[i] = RgbQuad{palette[i].Blue, palette[i].Green, palette[i].Red, 0};
  FormPaint();
}

void TClipForm::TakeEditedTile(const uint8_t* tile, const TTileBitmap& editorBitmap) {
  bool changed = false;
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.Tile && cell.Tile == tile) {
        CopyCell(TileBitmap, cell.Col, cell.Row, editorBitmap, 0, 0);
        changed = true;
      }
  if (changed) FormPaint();
}

void TClipForm::RedecodeTile(const uint8_t* tile, TTileFormat format) {
  bool changed = false;
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.Tile && cell.Tile == tile) {
        SetDecodeFormat(TileBitmap, format);
        TileBitmap.DestCol = cell.Col;
        TileBitmap.DestRow = cell.Row;
        TileBitmap.DecodeCols = TileBitmap.DecodeRows = 1;
        TileBitmap.SkipTiles = 0;
        DecodeTiles(tile, TileBitmap);
        changed = true;
      }
  if (changed) FormPaint();
}

void TClipForm::ForgetView(const TChildForm* view) {
  for (auto& row : Cells)
    for (TArrangerCell& cell : row)
      if (cell.View == view) {
        cell.Tile = nullptr;
        FillCell(TileBitmap, cell.Col, cell.Row, EmptyCellIndex);
      }
  FormPaint();
}

void TClipForm::StepCellPaletteRow(TUDBtnType button) {
  if (!CurrentCell || !CurrentCell->Tile) return;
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

void TClipForm::closeEvent(QCloseEvent* event) { event->accept(); }

}  // namespace vorbelle
