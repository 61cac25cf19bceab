#pragma once
// TEditForm: the tile editor. It shows one tile of a view's image sixteen
// times enlarged, paints it, mirrors, flips, rotates and rolls it, and
// writes every change straight back into the image, one undo step each.

#include <QImage>
#include <QWidget>

#include "codec/tile_bitmap.h"
#include "editor/tile_undo.h"
#include "platform/virtual_keys.h"

class QToolButton;

namespace vorbelle {

class TOpenImage;

// Where LoadTile takes the pixels from: a cell of another bitmap, or (no
// Source) the tile's own bytes.
struct TilePixels {
  const TTileBitmap* Source = nullptr;
  int32_t Col = 0;
  int32_t Row = 0;
};

class TEditForm : public QWidget {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent = nullptr);  // FormCreate

  TOpenImage* OwnerView = nullptr;
  // The bound tile is named by OwnerView and TileOffset, never by a pointer
  // into the view's bytes; false when the editor has no tile.
  bool HasTile = false;
  TTileFormat TileFormat = tf1bpp;
  int32_t TileOffset = 0;
  int32_t BytesPerTile = 0;
  int32_t BitsPerPixel = 0;
  bool Painting = false;
  Qt::MouseButton PaintButton = Qt::NoButton;
  TTileBitmap TileBitmap;

  QWidget* ToolPanel = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // mirror
  QToolButton* SpeedButton2 = nullptr;  // flip
  QToolButton* SpeedButton3 = nullptr;  // rotate
  QToolButton* SpeedButton4 = nullptr;  // undo
  QToolButton* SpeedButton5 = nullptr;  // redo

  // Binds the editor to the tile at offset in the view's image.
  void LoadTile(TOpenImage* view, int32_t offset, TTileFormat format, TilePixels pixels,
                const TTileBitmap& colours);
  // Unbinds the tile; the owner view (or none) keeps the undo button.
  void ClearTile(TOpenImage* view);
  // Whether the editor holds the tile at that offset of that view.
  bool Holds(const TOpenImage* view, int32_t offset) const {
    return HasTile && OwnerView == view && TileOffset == offset;
  }
  // The foreground and background indexes of the window the tool windows
  // serve, read at each stroke: a colour picked anywhere is the one painted.
  uint8_t FGIndex() const;
  uint8_t BGIndex() const;
  // Writes the editor's pixels into the bound tile, one undo step.
  void CommitTile();
  void FormPaint();
  void FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TShiftState shift, int x, int y);
  void FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
  void FormKeyDown(int key, TShiftState shift);
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  // Redo (the button and Ctrl+Y): commits the owner view's last undone entry again.
  void SpeedButton5Click();

  // The composed picture of the tile area (128 x 128).
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Rewrites the 64 pixels by a mapping new[y][x] = old[sy][sx], then commits.
  template <typename Map>
  void Transform(Map sourceOf);
  void PaintAt(int x, int y);
  // The first byte of the bound tile in the owner view's image.
  uint8_t* TileBytes() const;
  // Redecodes the bound tile's bytes into the editor's pixels.
  void DecodeBoundTile();
  // The road: bytes of a view changed. When something else than this
  // editor's commit wrote its tile, it shows the new pixels, so that its next
  // stroke does not write the old ones back over them.
  void TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end);
  void ForgetView(TOpenImage* view);
  // The redo button follows the owner view's undone entries.
  void ShowRedo();
  // Writes the newest entry of one of the owner view's stacks back into its
  // image, keeping the bytes it replaces on the other.
  void Replay(TTileUndoStack& from, TTileUndoStack& to);

  QImage picture_;
  bool committing_ = false;  // the bytes announced now are this editor's own
};

extern TEditForm* EditForm;

}  // namespace vorbelle
