#pragma once
// TPasteBlock: a pasted block of tiles floating over a ROM view until a
// press on the view writes it. It carries its own copy of the block, packed
// at the least depth that holds its indexes, and draws at the view's zoom
// only the part that shows, at each paint; it reports its mouse events to the
// view, which moves it.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "codec/image_blocks.h"
#include "codec/tile_bitmap.h"
#include "platform/virtual_keys.h"

namespace vorbelle {

class TPasteBlock : public QWidget {
  Q_OBJECT
 public:
  explicit TPasteBlock(QWidget* view);

  // The block's tile size, tiles and colours as they were when it began; its
  // pixels are held packed by the block (Block.Bits stays null), so that what
  // is written is what the picture shows, whatever the clipboard receives
  // meanwhile.
  TTileBitmap Block;
  int Zoom = 0;

  // Takes a copy of the tiles, shown at the zoom.
  void SetBlock(const TTileBitmap& tiles, int zoom);
  // Shows the block at another zoom.
  void SetZoom(int zoom);
  // Writes the block into the image bytes in format f, its top-left tile at
  // offset and each row `stride` tiles after the one before, as EncodeBlockAt
  // writes a whole block; returns the bytes it spans.
  ByteRange WriteAt(TTileFormat f, std::span<uint8_t> image, int64_t offset, int64_t stride) const;
  // The block stopped waiting: its tiles go at once.
  void FreeTiles();
  // The bytes of memory the block holds: its packed pixels and what a paint
  // keeps for the next one.
  size_t HeldBytes() const;
  // The bits each pixel is held in: 1, 2, 4 or 8, the least that holds every index.
  int HeldDepth() const { return depth_; }

  // OnMouseDown, OnMouseMove, OnMouseUp: button, shift state, x, y in the
  // block's own coordinates.
  std::function<void(Qt::MouseButton, TShiftState, int, int)> OnMouseDown;
  std::function<void(TShiftState, int, int)> OnMouseMove;
  std::function<void(Qt::MouseButton, TShiftState, int, int)> OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FitToZoom();
  // Unpacks the block's pixels of a rectangle into part_, one byte each.
  void UnpackPart(const QRect& pixels);

  std::unique_ptr<uint8_t[]> packed_;  // the block's rows, each rowBytes_ long
  size_t packedBytes_ = 0;
  size_t rowBytes_ = 0;
  int depth_ = 8;
  std::vector<uint8_t> partPixels_;  // the pixels under the band being painted
  TTileBitmap part_;                 // them, with the block's colours, for the zoom
  QImage strip_;  // a band of the picture being painted, reused from paint to paint
};

}  // namespace vorbelle
