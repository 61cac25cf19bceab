#include "view/paste_block_widget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <bit>

#include "codec/packed_rows.h"
#include "platform/stretch_dib.h"

namespace vorbelle {

TPasteBlock::TPasteBlock(QWidget* view) : QWidget(view) {
  // The picture covers the whole widget: nothing is erased behind it, so the
  // block does not flicker while it moves.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setCursor(Qt::SizeAllCursor);
  setFocusPolicy(Qt::NoFocus);
  // Every button moves the block; the right one brings no context menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void TPasteBlock::SetBlock(const TTileBitmap& tiles, int zoom) {
  FreeTiles();
  Block.TileWidth = tiles.TileWidth;
  Block.TileHeight = tiles.TileHeight;
  Block.ColCount = tiles.Bits ? tiles.ColCount : 0;
  Block.RowCount = tiles.Bits ? tiles.RowCount : 0;
  Block.Info = tiles.Info;
  const auto width = size_t(std::max(Block.PixelWidth(), 0));
  const auto height = size_t(std::max(Block.PixelHeight(), 0));
  // A block of few colours, as most are, takes a half to an eighth of one
  // byte a pixel; every index keeps all its bits.
  uint8_t seen = 0;
  for (size_t i = 0; i < width * height; ++i) seen = uint8_t(seen | tiles.Bits[i]);
  depth_ = vorbelle::PackedDepth(std::max(int(std::bit_width(seen)), 1));
  rowBytes_ = PackedRowBytes(width, depth_);
  packedBytes_ = rowBytes_ * height;
  packed_.reset(new uint8_t[std::max<size_t>(packedBytes_, 1)]);
  for (size_t y = 0; y < height; ++y) PackIndexRow(tiles.Bits + y * width, width, depth_, &packed_[y * rowBytes_]);
  part_.Info = Block.Info;
  Zoom = zoom;
  FitToZoom();
}

void TPasteBlock::SetZoom(int zoom) {
  if (zoom == Zoom) return;
  Zoom = zoom;
  FitToZoom();
}

void TPasteBlock::FitToZoom() {
  resize(Block.PixelWidth() * Zoom, Block.PixelHeight() * Zoom);
  update();
}

ByteRange TPasteBlock::WriteAt(TTileFormat f, std::span<uint8_t> image, int64_t offset,
                               int64_t stride) const {
  if (!packed_ || Block.ColCount <= 0 || Block.RowCount <= 0) {
    const int64_t at = std::clamp<int64_t>(offset, 0, int64_t(image.size()));
    return {at, at};
  }
  // One row of tiles at a time, in the order a whole block is written, so a
  // block wider than its page overwrites itself the same way.
  TTileBitmap row;
  row.TileWidth = Block.TileWidth;
  row.TileHeight = Block.TileHeight;
  row.ColCount = Block.ColCount;
  row.RowCount = 1;
  CreateTileDib(row);
  const auto width = size_t(row.PixelWidth());
  const int64_t rowStep = stride * FormatInfo(f).BytesPerTile;
  ByteRange written;
  for (int32_t r = 0; r < Block.RowCount; ++r) {
    for (int32_t y = 0; y < row.TileHeight; ++y)
      UnpackIndexRow(&packed_[size_t(r * row.TileHeight + y) * rowBytes_], 0, width, depth_,
                     row.Bits + size_t(y) * width);
    const ByteRange part = EncodeBlockAt(row, f, image, offset + r * rowStep, stride);
    if (r == 0) written.Begin = part.Begin;
    written.End = part.End;
  }
  return written;
}

void TPasteBlock::FreeTiles() {
  Block.Handle.reset();
  Block.Bits = nullptr;
  Block.ColCount = Block.RowCount = 0;
  Block.ImageSize = 0;
  packed_.reset();
  packedBytes_ = rowBytes_ = 0;
  std::vector<uint8_t>().swap(partPixels_);
  part_.Bits = nullptr;
  strip_ = QImage();
}

size_t TPasteBlock::HeldBytes() const {
  return packedBytes_ + partPixels_.capacity() + size_t(std::max<qsizetype>(strip_.sizeInBytes(), 0));
}

void TPasteBlock::UnpackPart(const QRect& pixels) {
  partPixels_.resize(size_t(pixels.width()) * size_t(pixels.height()));
  for (int y = 0; y < pixels.height(); ++y)
    UnpackIndexRow(&packed_[size_t(pixels.top() + y) * rowBytes_], size_t(pixels.left()), size_t(pixels.width()),
                   depth_, partPixels_.data() + size_t(y) * size_t(pixels.width()));
  part_.TileWidth = pixels.width();
  part_.TileHeight = pixels.height();
  part_.ColCount = part_.RowCount = 1;
  part_.Bits = partPixels_.data();
}

void TPasteBlock::paintEvent(QPaintEvent* event) {
  if (!packed_ || Zoom < 1) return;
  // In bands of a few rows: the memory a paint needs stays small, however
  // large the block or the part of it that shows.
  constexpr int kBandRows = 128;
  const QRect picture(0, 0, Block.PixelWidth() * Zoom, Block.PixelHeight() * Zoom);
  QPainter painter(this);
  for (const QRect& shown : event->region()) {
    const QRect asked = shown & picture;
    for (int top = asked.top(); top <= asked.bottom(); top += kBandRows) {
      const QRect band(asked.left(), top, asked.width(), std::min(kBandRows, asked.bottom() + 1 - top));
      if (strip_.width() < band.width() || strip_.height() < band.height())
        strip_ = QImage(std::max(strip_.width(), band.width()), kBandRows, QImage::Format_RGB32);
      // The block's own pixels under the band, each drawn Zoom times.
      const QRect pixels(QPoint(band.left() / Zoom, band.top() / Zoom),
                         QPoint(band.right() / Zoom, band.bottom() / Zoom));
      UnpackPart(pixels);
      DrawTilesZoomedPart(strip_, {0, 0}, part_, Zoom, band.translated(-pixels.topLeft() * Zoom));
      painter.drawImage(band.topLeft(), strip_, QRect(QPoint(0, 0), band.size()));
    }
  }
}

void TPasteBlock::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseDown) OnMouseDown(event->button(), ShiftState(*event), p.x(), p.y());
}

void TPasteBlock::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseMove) OnMouseMove(ShiftState(*event), p.x(), p.y());
}

void TPasteBlock::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (OnMouseUp) OnMouseUp(event->button(), ShiftState(*event), p.x(), p.y());
}

}  // namespace vorbelle
