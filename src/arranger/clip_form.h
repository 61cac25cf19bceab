#pragma once
// TClipForm: the arranger, a 24 x 16-cell scratch board of tiles that belong
// to open views, with its own palette.

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>

#include "arranger/tile_drop_target.h"
#include "codec/tile_bitmap.h"
#include "platform/virtual_keys.h"
#include "workspace/open_image.h"
#include "workspace/palette_target.h"

namespace vorbelle {

class TTileDrag;

// One cell. Its tile is named by the view and the byte offset in that view's
// image, never by a pointer into the view's bytes, so a cell cannot outlive
// the bytes it shows: the view's end empties it.
struct TArrangerCell {
  TOpenImage* View = nullptr;  // none = empty cell
  TTileFormat Format = tf1bpp;
  int32_t PaletteRow = 0;
  int32_t Offset = 0;
  int32_t BitsPerPixel = 0;
  int32_t BytesPerTile = 0;
  int32_t Col = 0;
  int32_t Row = 0;

  bool Empty() const { return View == nullptr; }
  // Whether the cell's tile has a byte in [begin, end) of that view's image.
  bool ShowsBytesOf(const TOpenImage* view, int64_t begin, int64_t end) const {
    return View && View == view && Offset < end && int64_t(Offset) + BytesPerTile > begin;
  }
};

inline constexpr int ArrangerCols = 24;
inline constexpr int ArrangerRows = 16;
inline constexpr int ArrangerCellSize = 16;  // each pixel of a tile is 2 x 2
inline constexpr uint8_t EmptyCellIndex = 16;

class TClipForm : public QWidget, public TPaletteTarget, public TTileDropTarget {
  Q_OBJECT
 public:
  explicit TClipForm(QWidget* parent = nullptr);  // FormCreate

  bool Stamping = false;
  TTileBitmap TileBitmap;
  std::array<std::array<TArrangerCell, ArrangerCols>, ArrangerRows> Cells{};
  TArrangerCell* CurrentCell = nullptr;
  // The depth whose rows the palette window shows for the arranger: that of
  // the filled cell it served last (a drop or a press on an empty cell
  // changes the current cell, not what the tool windows show).
  int32_t ShownBitsPerPixel = 4;
  TTileDrag* TileDrag = nullptr;  // the drags that start here

  void FormPaint();
  // Makes the arranger the window the tool windows serve, once it has a
  // filled current cell.
  void FormActivate();
  bool FormDragOver(int x, int y) override;
  // Fills the cell under the point with the drag source; also stamps.
  void FormDragDrop(int x, int y) override;
  void FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TShiftState shift, int x, int y);
  void FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);

  // The cell under a point of the client area (the division truncates toward
  // zero), or nullptr outside the grid.
  TArrangerCell* CellAt(int x, int y);
  // Takes over a view's palette: all 256 entries, colours 0..15 shown.
  void TakePalette(const TPalette& palette);
  // Empties every cell; the palette and the current cell stay.
  void ClearCells();
  // Steps the palette row of the current cell (the palette window's up-down).
  void StepCellPaletteRow(bool up);

  // --- as the palette window's target ---
  TTileBitmap& ColourTable() override { return TileBitmap; }
  int32_t PaletteBitsPerPixel() const override { return ShownBitsPerPixel; }
  int32_t PaletteEntryCount() const override { return 256; }
  void PaletteApplied() override;
  bool StepOwnPaletteRow(bool up) override;

  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // A press on a filled cell: the tool windows serve the arranger, and the
  // tile editor and the palette window show the cell. May change the served
  // window.
  void ServeCell(TArrangerCell& cell);
  void LoadCellIntoEditor(const TArrangerCell& cell);
  // Decodes a filled cell's tile from its view's bytes into its pixels, in
  // the cell's own palette row.
  void DecodeCell(const TArrangerCell& cell);
  // Runs fn for every filled cell whose tile has a byte in [begin, end) of the view.
  void ForEachCellShowing(const TOpenImage* view, int64_t begin, int64_t end,
                          const std::function<void(TArrangerCell&)>& fn);
  // The road: bytes of a view changed; the cells showing them decode again.
  void TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end);
  // A view goes away: its cells become empty.
  void ForgetView(const TOpenImage* view);

  QImage picture_;
};

extern TClipForm* ClipForm;

}  // namespace vorbelle
