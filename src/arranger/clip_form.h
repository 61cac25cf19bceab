#pragma once
// TClipForm: the arranger, a 24 x 16-cell scratch board of tiles that belong
// to open views, with its own palette.

#include <QImage>
#include <QWidget>
#include <array>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"
#include "palette/updown_widget.h"

class QLabel;

namespace vorbelle {

class TChildForm;

struct TArrangerCell {
  TChildForm* View = nullptr;
  uint8_t* Tile = nullptr;  // none = empty cell
  TTileFormat Format = tf1bpp;
  int32_t PaletteRow = 0;
  int32_t Offset = 0;
  int32_t BitsPerPixel = 0;
  int32_t BytesPerTile = 0;
  int32_t Col = 0;
  int32_t Row = 0;
};

inline constexpr int ArrangerCols = 24;
inline constexpr int ArrangerRows = 16;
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
  QLabel* DragLabel = nullptr;

  void FormPaint();
  // Takes over a view's palette: all 256 entries, colours 0..15 shown.
  void TakePalette(const TPalette& palette);
  // The tile editor changed a tile: every cell showing it takes the pixels.
  void TakeEditedTile(const uint8_t* tile, const TTileBitmap& editorBitmap);
  // A tile's bytes were restored: every cell showing it decodes them again.
  void RedecodeTile(const uint8_t* tile, TTileFormat format);
  // A view goes away: its cells become empty.
  void ForgetView(const TChildForm* view);
  // Steps the palette row of the current cell (the palette window's up-down).
  void StepCellPaletteRow(TUDBtnType button);

  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QImage picture_;
};

extern TClipForm* ClipForm;

}  // namespace vorbelle
