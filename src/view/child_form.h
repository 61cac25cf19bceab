#pragma once
// TChildForm: the ROM view, one per open image. It owns the image bytes, the
// page geometry and its decoded tiles, the palette and the undo history (the
// bytes, undo and palette as the open image and palette target the tool
// windows see).

#include <sys/types.h>

#include <QImage>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "arranger/tile_drop_target.h"
#include "codec/tile_bitmap.h"
#include "compression/block_finder.h"
#include "palette/colour.h"
#include "platform/virtual_keys.h"
#include "view/cell_grid.h"
#include "view/change_marks.h"
#include "view/scroll_range.h"
#include "journal/file_fingerprint.h"
#include "workspace/open_image.h"

class QAction;
class QActionGroup;
class QMenu;
class QPainter;
class QRegion;
class QScrollBar;

namespace vorbelle {

class TFileReading;
enum class TByteChange;
class TJournal;
class TPasteArea;
class TPasteBlock;
enum class PatchKind;
class TTileDrag;

// What a close request decides.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TChildForm : public QWidget, public TOpenImage, public TTileDropTarget {
  Q_OBJECT
 public:
  explicit TChildForm(QWidget* parent = nullptr);  // FormCreate
  ~TChildForm() override;                          // FormDestroy

  // --- the image (its bytes, Modified and the undo history: TOpenImage) ---
  QString FileName;
  QString FileExt;  // upper-cased extension at opening, dot included
  QString PaletteFileName;
  // The permission bits of FileName when it was opened or last saved: a file
  // deleted meanwhile is saved with them.
  std::optional<mode_t> FileMode;
  // The file as it was read or last written: another program's change shows
  // against it. Its bytes' hash is worked out when first needed (KnowFileHash).
  TFileFingerprint DiskState;
  // The unsaved edits, kept in a journal for when the program dies.
  std::unique_ptr<TJournal> Journal;
  // Why LoadImage could not read the file, in Greek; empty when it could.
  QString LoadError;

  // --- palette (its entries, indexes and row: TPaletteTarget) ---
  bool PaletteModified = false;
  int32_t PaletteEntrySize = 0;
  int32_t PaletteCount = 0;
  TPaletteFormat PaletteFormat = pfRGB;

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
  TPasteArea* PasteArea = nullptr;    // where it floats: the tile area, beside the scroll bar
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
  TTileDrag* TileDrag = nullptr;  // the drags that start here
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
  QMenu* Compression1 = nullptr;
  QAction* NextBlock1 = nullptr;
  QAction* PreviousBlock1 = nullptr;
  QAction* OpenBlock1 = nullptr;

  // --- compressed blocks (child_block_form.cpp) ---
  // The block the last search found, and the offset it moved the view to:
  // the scroll range may keep the page from starting at the block itself.
  std::optional<FoundBlock> LastFound;
  int32_t LastFoundOffset = 0;
  // A view of a compressed block holds its decompressed bytes and has no
  // file: Block says where its stream lies in the image of BlockParent (none
  // once that view is gone), its type, and the length whose room a save may
  // fill. Unset in the view of a file.
  std::optional<FoundBlock> Block;
  TChildForm* BlockParent = nullptr;
  bool IsBlockView() const { return Block.has_value(); }

  // The view's OnActivate: set once the image has loaded.
  bool OnActivateSet = false;

  // --- opening and activation ---
  // Takes the bytes of the file name being read: -2 too large, -1 cannot open, 0 no memory, 1 loaded.
  int32_t LoadImage(const QString& name, TFileReading& reading);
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
  // The lowest offset a page may start at: the format's header, none in a block view.
  int32_t PageMinimum() const;
  // Decodes the page from the image, never reading past its end.
  void DecodePage();
  // Whether the byte offset lies on the page now shown.
  bool OnPage(int32_t offset) const;
  // Whether any byte of [begin, end) lies on the page now shown.
  bool OnPage(int64_t begin, int64_t end) const;
  // The byte offset of page cell (col, row): where its tile starts.
  int64_t CellOffset(int32_t col, int32_t row) const {
    return int64_t(Offset) + int64_t(row) * BytesPerRow + int64_t(col) * BytesPerTile;
  }

  // --- palette ---
  void SetPaletteFormat(TPaletteFormat f);
  void RGB1Click(QAction* sender);
  void N161Click(QAction* sender);
  void CheckEntriesItem(int32_t count);
  // Keeps the first colour of the row after a change from a depth of oldBpp
  // bits per pixel, then shows the row.
  void RescalePaletteRowAndRefresh(int32_t oldBpp);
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
  // The picked tile becomes the drag source, and its drag may begin. The pick
  // ends the chance to undo the last block, unless the same press placed it.
  void StartTileDrag(int x, int y, Qt::MouseButton button, bool pressPlacedBlock = false);
  bool FormDragOver(int x, int y) override;
  // Writes the drag source's tile, in this view's format, at the point.
  void FormDragDrop(int x, int y) override;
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
  void EndSelection();
  void Edit1Click();
  void Copy1Click();
  void Paste1Click();

  // --- placing a pasted block ---
  void BeginPaste();
  void PasteImageMouseDown(Qt::MouseButton button, TShiftState shift, int x, int y);
  void PasteImageMouseMove(TShiftState shift, int x, int y);
  void PasteImageMouseUp(Qt::MouseButton button, TShiftState shift, int x, int y);
  // Writes the waiting block into the image at its cell, keeping what it
  // overwrites as the undo of the last block; true when that undo was kept.
  bool CommitPaste();
  // Drops the waiting block unwritten.
  void CancelPaste();
  // The block stops waiting: false when none waited. Shared by both ends of a placement.
  bool EndPlacing();

  // --- compressed blocks (child_block_form.cpp) ---
  // F4 and Shift+F4: the next block from the view's offset on, or the one
  // before it, of whole tiles of the view's format; the view moves there.
  void NextBlock1Click();
  void PreviousBlock1Click();
  // Enter: opens the block found here as a view of its own.
  void OpenBlock1Click();
  // The open views of blocks of this view's image, in the frame's order.
  std::vector<TChildForm*> BlockViews() const;
  // The name the caption, the save question and the Window menu show: the
  // file's, or for a block view its image's, the block's offset and its type.
  QString Title() const;
  // A block view's save: its bytes compressed in the block's type go into
  // the parent's image at the block's offset when they fit in the room of
  // the stream there; false, with the reason shown, when nothing was written.
  bool SaveBlock();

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

  // --- the file on disk and the journal of unsaved edits (child_disk_form.cpp) ---
  // Before a save writes over the view's own file: true when it may (the file
  // is as it was, vanished, or the user answered to overwrite what another
  // program wrote). Cancelling writes nothing and keeps Modified.
  bool MayOverwriteFile();
  // At activation: when another program changed the file, offers to read it
  // again (an unmodified view) or says so once (a modified one).
  void CheckFileOnDisk();
  // Reads the file again, keeping offset, format, zoom and palette; false,
  // with the reason shown, when it cannot be read.
  bool ReloadImage();
  // The view shows these bytes instead, unmodified, keeping offset, format,
  // zoom and palette; announced, but not journaled: they are no edit.
  void ReplaceBytes(ImageBytes bytes);
  // At opening: offers back the unsaved edits a crash left in the journal.
  void RecoverUnsavedEdits();
  // The bytes were saved to name: the journal starts again from that file.
  void FileWritten(const QString& name);
  // A failed save of the view's own file left it as it is now: the next save
  // does not take that for another program's change.
  void FileTouchedBySave(const QString& name);
  // Whether another program wrote the view's file since it was read or written.
  TDiskCheck CheckOwnFile();
  // The edits are given up (closing without saving): the journal goes.
  void DropJournal();

  // --- what differs from the file as last opened or saved (child_marks_form.cpp) ---
  // The file's bytes as read, saved or read again, and the bytes that differ
  // from them now, kept from every announced write.
  TChangeMarks Changes;
  QAction* Changes1 = nullptr;          // View > "Αλλαγές": outline the changed tiles
  QAction* NextChange1 = nullptr;       // "Επόμενη αλλαγή"
  QAction* PreviousChange1 = nullptr;   // "Προηγούμενη αλλαγή"
  QAction* RevertSelection1 = nullptr;  // Edit > "Επαναφορά επιλογής"
  // The changed tile visited last by the next and previous change.
  std::optional<int64_t> ChangeTile;
  // Takes the bytes as they are now as the file's (read, saved, read again):
  // nothing differs, and the copy waits for the first write.
  void TakeBytesAsTheFile();
  // The file's bytes as last opened, saved or read again: the copy once a
  // write was made, the image's own bytes before. Empty when the copy could
  // not be taken (Changes.Lost()).
  std::span<const uint8_t> FileBytes() const;
  // The road says this view's bytes are about to change: the file's bytes
  // are hashed and copied first, if they have not been since the file was read.
  void BytesAboutToChange();
  // DiskState's hash, worked out from the bytes if it is not known yet;
  // called only while the view's bytes are still the file's.
  uint64_t KnowFileHash();
  void Changes1Click();
  void NextChange1Click();
  void PreviousChange1Click();
  // Writes the file's bytes back over the selected tiles, one undo of its own.
  void RevertSelection1Click();
  // Whether any byte of page cell (col, row) differs from the file.
  bool CellChanged(int32_t col, int32_t row) const;
  // The status bar's count of differing bytes, while the marks are shown.
  void ShowChangeCount();

  // --- a patch from the file to the bytes a save would write (shell/patch_export_form.cpp) ---
  // The bytes a save would write now: these with the header fix applied.
  std::vector<uint8_t> BytesASaveWrites() const;
  // Writes the patch of the chosen kind to name; false, with the reason shown,
  // when it was refused or could not be written.
  bool ExportPatch(const QString& name, PatchKind kind);

  // --- saving and closing ---
  // Applies the header fix and writes the image; false (with a message shown)
  // when the file could not be written, or the user kept another program's
  // change of it (when it is the view's own file), and Modified then stays true.
  bool SaveImage(const QString& name, bool itsOwnFile = true);
  void FormClose(TCloseAction& action);
  // The caption: the file's name, marked while the bytes differ from the file.
  void ShowCaption();
  // Shows whether the view is modified: the caption's mark and the save commands.
  void ShowModified();
  // Asks the view to close; true when it agreed (it is then released).
  bool RequestClose();
  bool Released() const { return released_; }

  // --- as the tool windows' target ---
  TTileBitmap& ColourTable() override { return TileBitmap; }
  int32_t PaletteBitsPerPixel() const override { return BitsPerPixel; }
  int32_t PaletteEntryCount() const override { return PaletteCount; }
  void PaletteApplied() override { FormPaint(); }
  void PaletteEdited() override { PaletteModified = true; }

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
  void BuildChangeMenus();
  // The road, for the marks: the written bytes are counted again.
  void ChangesWritten(int64_t begin, int64_t end);
  // Draws the region of the picture with the changed cells outlined over it.
  void PaintPictureWithChanges(QPainter& painter, const QRegion& region);
  // Visits the changed tile that holds byte `at`: shows it and takes it into the editor.
  void VisitChange(int64_t at);
  // Visits the next (forward) or previous changed tile, or says there is none.
  void WalkChanges(bool forward);
  // Whether the tile visited last is a tile of the page as it is now.
  bool VisitedTileOnPage() const;
  void BuildBlockMenu();
  void FindCompressedBlock(SearchDirection direction);
  // Makes this new view the view of a block of the parent's image.
  void ShowBlockOf(TChildForm* parent, const FoundBlock& block, ImageBytes bytes);
  // The road: bytes of the parent's image changed. Over the block's stream,
  // by another window than this one, they make the view read the block
  // again, or, when it is modified or the stream no longer decodes, say so once.
  void ParentBytesChanged(int64_t begin, int64_t end);
  void ParentClosing();
  // Says once, after the writer is done, that the parent's stream changed.
  void TellBlockChanged(const QString& what);
  // Asks, for this view and first for its block views (a Yes of one writes
  // into this one), whether their edits are saved; false at a Cancel or a
  // failed save. The views asked are added to `answered`.
  bool AskToClose(std::vector<TChildForm*>& answered);
  // Closes the block views, whose questions have been answered.
  void CloseAnsweredBlockViews();
  // After a layout: the selection keeps only its cells that are still on
  // the page, and a waiting block sits on its cell at the new zoom.
  void KeepSelectionOnPage();
  void KeepPasteOnPage();
  void SetClientSize(int width, int height);
  // The scroll bar along the right edge of a client area of that size, and
  // the area of the floating block beside it.
  void PlaceScrollBar(int width, int height);
  void SetScrollSteps();
  QSize sizeHint() const override;
  void FormDestroy();
  // The road: bytes of this view's image changed; the page shows them and
  // the journal keeps those of an edit.
  void BytesChanged(int64_t begin, int64_t end, TByteChange change);
  void JournalBytes(int64_t begin, int64_t end);
  // Shows the palette row in the colour table when the palette window does
  // not serve this view (it does so itself when it does).
  void ShowOwnPaletteRow();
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
  bool journalNoted_ = false;  // the journal's failure was told once
  std::optional<TFileFingerprint> diskChangeTold_;  // the change of the file on disk told once
  std::vector<uint8_t> pageTail_;  // zero-padded copy of a page that runs past the end
  QImage changesBand_;  // a row of cells with its outlines, composed where the outlines cannot be written into the window
  bool writingBack_ = false;       // the parent's bytes announced now are this block view's save
  bool blockChanged_ = false;      // another window wrote over the block's stream: a save asks first
  bool blockChangeTold_ = false;   // and that has been said
  bool closeAnswered_ = false;     // the question of this block view was asked with its parent's
};

}  // namespace vorbelle
