#pragma once
// TChildForm: the ROM view, one per open image. It owns the image bytes, the
// page geometry and its decoded tiles, the palette and the undo history.

#include <sys/types.h>

#include <QImage>
#include <QWidget>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "codec/tile_bitmap.h"
#include "editor/tile_undo.h"
#include "image/image_bytes.h"
#include "palette/colour.h"
#include "platform/virtual_keys.h"
#include "view/cell_grid.h"
#include "view/scroll_range.h"

class QAction;
class QActionGroup;
class QMenu;
class QScrollBar;

namespace vorbelle {

class TDragLabel;
class TPasteBlock;

// What a close request decides.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TChildForm : public QWidget {
  Q_OBJECT
 public:
  explicit TChildForm(QWidget* parent = nullptr);  // FormCreate
  ~TChildForm() override;                          // FormDestroy

  // --- the image ---
  ImageBytes Rom;  // exactly RomSize bytes; never moves while the view lives
  uint8_t* RomData = nullptr;
  int32_t RomSize = 0;
  QString FileName;
  QString FileExt;  // upper-cased extension at opening, dot included
  QString PaletteFileName;
  bool Modified = false;
  // The permission bits of FileName when it was opened or last saved: a file
  // deleted meanwhile is saved with them.
  std::optional<mode_t> FileMode;
  // Why LoadImage could not read the file, in Greek; empty when it could.
  QString LoadError;
  TTileBitmap* ClipTiles = nullptr;

  // --- tile editor history ---
  TTileUndoStack Undo;

  // --- palette ---
  TPalette Palette{};
  bool PaletteModified = false;
  int32_t PaletteEntrySize = 0;
  int32_t PaletteCount = 0;
  TPaletteFormat PaletteFormat = pfRGB;
  int32_t PaletteRow = 0;
  uint8_t FGIndex = 1;
  uint8_t BGIndex = 0;

  // --- position, format and geometry ---
  int32_t Offset = 0;
  TTileFormat TileFormat = tf1bpp;
  int32_t Cols = 16;
  int32_t Rows = 16;
  int32_t BytesPerRow = 0;
  int32_t BytesPerPage = 0;
  int32_t BytesPerTile = 0;
  int32_t TileWidth = 8;
  int32_t TileHeight = 8;
  int32_t CellWidth = 0;
  int32_t CellHeight = 0;
  int32_t BitsPerPixel = 0;
  int32_t Zoom = 0;
  TTileBitmap TileBitmap;
  QImage BackBuffer;

  // --- pasted block, tile pick and selection ---
  TPasteBlock* PastePanel = nullptr;  // the floating block; null until the first placement
  std::optional<int32_t> CurrentTile;
  int32_t SelTop = 0;
  int32_t SelLeft = 0;
  int32_t SelBottom = 0;
  int32_t SelRight = 0;
  int32_t SelAnchorCol = 0;  // the cell where the right button went down
  int32_t SelAnchorRow = 0;
  bool Selecting = false;  // the right button is held and the selection follows the mouse
  bool SelShown = false;
  int32_t PasteCol = 0;  // page cell of the pasted block's top-left tile
  int32_t PasteRow = 0;
  int32_t PasteGrabX = 0;  // the point of the block the mouse holds it by
  int32_t PasteGrabY = 0;
  bool Placing = false;      // a pasted block waits to be placed
  bool PasteMoving = false;  // a button is held on the block, which follows the mouse

  // --- controls ---
  TDragLabel* DragLabel = nullptr;  // the source of drags that start here
  QScrollBar* ScrollBar = nullptr;
  QMenu* Edit1 = nullptr;
  QAction* Undodrop1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* Goto1 = nullptr;
  QAction* GotoAgain1 = nullptr;
  QAction* ImportBitmap1 = nullptr;
  QAction* ExportBitmap1 = nullptr;
  QAction* ClearArranger1 = nullptr;
  QMenu* Window1 = nullptr;
  QMenu* Size1 = nullptr;
  std::array<QAction*, 4> SizeItems{};  // N1x1..N4x1, Tags 1..4
  QMenu* Format1 = nullptr;
  std::array<QAction*, TileFormatCount> FormatItems{};  // Tag = TTileFormat
  QAction* Gridlines1 = nullptr;
  QMenu* Palette1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QMenu* Format2 = nullptr;
  QAction* RGB1 = nullptr;
  QAction* NES2 = nullptr;
  QAction* GBC2 = nullptr;
  QAction* GBA2 = nullptr;
  QAction* SNES2 = nullptr;
  QMenu* Entries1 = nullptr;
  std::array<QAction*, 5> EntriesItems{};  // N161..N2561, Tags 16..256
  QAction* Transfertoclipboard1 = nullptr;

  // The view's OnActivate: set once the image has loaded.
  bool OnActivateSet = false;

  // --- opening and activation ---
  int32_t LoadImage(const QString& name);  // -2 too large, -1 cannot open, 0 no memory, 1 loaded
  void FormActivate();

  // --- format and geometry ---
  void SetFormat(TTileFormat f);
  void Genesis1Click(QAction* sender);
  void LayoutView();
  void FormResize();
  void FormPaint();
  void DrawSelection();
  void N4x1Click(QAction* sender);
  void Gridlines1Click();
  ScrollRange Range() const;
  // Decodes the page from the image, never reading past its end.
  void DecodePage();
  // Whether the byte offset lies on the page now shown.
  bool OnPage(int32_t offset) const;
  // Puts old bytes back at offset, as an undo does, and shows them when they
  // lie on the page. Undo never clears Modified; after a save it sets it, as
  // any change of the bytes does, or closing would drop the undone state
  // without a question.
  void RestoreBytes(int32_t offset, std::span<const uint8_t> old);

  // --- palette ---
  void SetPaletteFormat(TPaletteFormat f);
  void RGB1Click(QAction* sender);
  void N161Click(QAction* sender);
  void CheckEntriesItem(int32_t count);
  // Keeps the first colour of the row after a depth change, then refreshes.
  void RescalePaletteRowAndRefresh();
  bool LoadPalette(const QString& name);
  bool SavePalette(const QString& name);
  // Where a palette named so is saved: a save state's name becomes ".VRP".
  static QString PaletteSaveName(const QString& name);
  void Load1Click();
  void Save1Click();
  void SaveAs1Click();
  void Transfertoclipboard1Click();

  // --- navigation ---
  void ScrollBarScroll(int scrollCode, int& position);
  void ScrollBarChange();
  void FormKeyDown(int key, TShiftState shift);
  void UpdateStatusOffset();
  void Goto1Click();
  void GotoAgain1Click();
  // Moves to an offset, clamped; redraws when the position changes.
  void MoveTo(int64_t offset);

  // --- mouse ---
  void FormMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TShiftState shift, int x, int y);
  void FormMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
  // Picks the tile under a point for the tile editor; false when the point
  // has no tile that lies wholly inside the image.
  bool PickTile(int x, int y);
  // The offset of the tile under a point of the tile area, when the tile
  // lies wholly inside the image.
  std::optional<int32_t> TileAt(int x, int y) const;

  // --- single-tile drag-and-drop (child_drag_form.cpp) ---
  // The picked tile becomes the drag source, and its drag may begin.
  void StartTileDrag(int x, int y);
  bool FormDragOver(int x, int y);
  // Writes the drag source's tile, in this view's format, at the point.
  void FormDragDrop(int x, int y);
  void Undodrop1Click();
  void ClearArranger1Click();

  // --- selection and the tile clipboard ---
  CellRect Selection() const { return {SelLeft, SelTop, SelRight, SelBottom}; }
  void SetSelection(const CellRect& cells);
  // Copies a rectangle of cells from the back buffer to the window, and
  // nothing else.
  void ShowCells(const CellRect& cells);
  QRect PixelsOf(const CellRect& cells) const;  // on the back buffer
  // Ends the selection: it is no longer drawn, nor dragged.
  void DropSelection();
  void Edit1Click();
  void Copy1Click();
  void Paste1Click();

  // --- placing a pasted block ---
  void BeginPaste();
  void PasteImageMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void PasteImageMouseMove(TShiftState shift, int x, int y);
  void PasteImageMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
  // Writes the waiting block into the image at its cell.
  void CommitPaste();
  // Drops the waiting block unwritten.
  void CancelPaste();

  // --- bitmap export and import ---
  // Writes the selected block, as decoded on the page, to the picture file
  // chosen in SavePictureDialog: a BMP, or a PNG when the name ends so.
  void ExportBitmap1Click();
  // Reads the picture chosen in OpenPictureDialog into the tile clipboard
  // and floats it over the view, to be placed like a paste.
  void ImportBitmap1Click();
  // Shows OpenPictureDialog and reads the chosen picture into the tile
  // clipboard; true when the clipboard now holds it, ready to be placed.
  bool ChoosePictureForClipboard();
  // Reads a picture file into the tile clipboard: only its size in tiles, its
  // pixels and its colours, never ClipFull. False, with the reason shown and
  // the clipboard unchanged, when the file holds no whole tile of a picture.
  bool ReadPictureIntoClipboard(const QString& name);

  // --- saving and closing ---
  // Applies the header fix and writes the image; false (with a message shown)
  // when the file could not be written, and Modified then stays true.
  bool SaveImage(const QString& name);
  void FormClose(TCloseAction& action);
  // Asks the view to close; true when it agreed (it is then released).
  bool RequestClose();
  bool Released() const { return released_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BuildMenus();
  void BuildPaletteMenu();
  // After a layout: the selection keeps only its cells that are still on
  // the page, and a waiting block sits on its cell at the new zoom.
  void KeepSelectionOnPage();
  void KeepPasteOnPage();
  void SetClientSize(int width, int height);
  void SetScrollSteps();
  QSize sizeHint() const override;
  void FormDestroy();
  enum class PaletteLoad {
    Loaded,
    NotLoaded,  // missing, unreadable or of no known kind: the caller may say so
    Told,       // a malformed file, whose message has been shown
  };
  // LoadPalette, telling apart a file whose fault has been shown.
  PaletteLoad ReadPalette(const QString& name);

  bool resizeAttached_ = true;
  QSize clientSize_;
  bool released_ = false;
  std::vector<uint8_t> pageTail_;  // zero-padded copy of a page that runs past the end
};

}  // namespace vorbelle
