#pragma once
// TClipForm: the arranger, a 24 x 16-cell scratch board of tiles that belong
// to open views, with its own palette.

#include <QImage>
#include <QWidget>
#include <array>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"
#include "palette/updown_widget.h"
#include "platform/virtual_keys.h"

namespace vorbelle {

class TChildForm;
class TDragLabel;

// One cell. Its tile is named by the view and the byte offset in that view's
// image, never by a pointer into the view's bytes, so a cell cannot outlive
// the bytes it shows: the view's destruction empties it.
struct TArrangerCell {
  TChildForm* View = nullptr;  // none = empty cell
  TTileFormat Format = tf1bpp;
  int32_t PaletteRow = 0;
  int32_t Offset = 0;
  int32_t BitsPerPixel = 0;
  int32_t BytesPerTile = 0;
  int32_t Col = 0;
  int32_t Row = 0;

  bool Empty() const { return View == nullptr; }
  bool Shows(const TChildForm* view, int32_t offset) const {
    return View && View == view && Offset == offset;
  }
};

inline constexpr int ArrangerCols = 24;
inline constexpr int ArrangerRows = 16;
inline constexpr int ArrangerCellSize = 16;  // each pixel of a tile is 2 x 2
inline constexpr uint8_t EmptyCellIndex = 16;

class TClipForm : public QWidget {
  Q_OBJECT
 public:
  explicit TClipForm(QWidget* parent = nullptr);  // FormCreate

  bool Stamping = false;
  TPalette Palette{};
  uint8_t FGIndex = 1;
  uint8_t BGIndex = 0;
  TTileBitmap TileBitmap;
  std::array<std::array<TArrangerCell, ArrangerCols>, ArrangerRows> Cells{};
  TArrangerCell* CurrentCell = nullptr;
  int32_t PaletteRow = 0;
  TDragLabel* DragLabel = nullptr;

  void FormPaint();
  // Makes the arranger the window the tool windows serve, once it has a
  // filled current cell.
  void FormActivate();
  bool FormDragOver(int x, int y);
  // Fills the cell under the point with the drag source; also stamps.
  void FormDragDrop(int x, int y);
  void FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TShiftState shift, int x, int y);
  void FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);

  // The cell under a point of the client area, or nullptr outside the grid.
  TArrangerCell* CellAt(int x, int y);
  // Takes over a view's palette: all 256 entries, colours 0..15 shown.
  void TakePalette(const TPalette& palette);
  // Empties every cell; the palette and the current cell stay.
  void ClearCells();
  // The tile editor changed a tile: every cell showing it takes the pixels.
  void TakeEditedTile(const TChildForm* view, int32_t offset, const TTileBitmap& editorBitmap);
  // A tile's bytes were restored: every cell showing it decodes them again.
  void RedecodeTile(const TChildForm* view, int32_t offset, TTileFormat format);
  // A view goes away: its cells become empty.
  void ForgetView(const TChildForm* view);
  // Steps the palette row of the current cell (the palette window's up-down).
  void StepCellPaletteRow(TUDBtnType button);

  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The tile editor and the palette window take a filled cell.
  void ShowCellInTools(const TArrangerCell& cell);
  // Decodes a filled cell's tile from its view's bytes into its picture.
  void DecodeCell(const TArrangerCell& cell);

  QImage picture_;
};

extern TClipForm* ClipForm;

}  // namespace vorbelle
