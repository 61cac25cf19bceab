#pragma once
// TMainForm: the MDI frame. It owns what all views share: the tool windows'
// target (ActiveView), the tile clipboard, the drag tile and the dialogs.

#include <QMainWindow>
#include <array>
#include <vector>

#include "codec/tile_bitmap.h"
#include "platform/platform.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

namespace vorbelle {

class TChildForm;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- shared state ---
  QWidget* ActiveView = nullptr;  // a TChildForm or the arranger
  // The last picked tile (the drag source) and the tile the last drop onto a
  // view overwrote are named by view and byte offset, never by pointers into
  // the views' bytes. A view's destruction drops both (ForgetDragView).
  TChildForm* DragView = nullptr;  // none until the first pick
  TChildForm* DropUndoView = nullptr;
  int32_t DropUndoOffset = 0;
  std::array<uint8_t, 32> DropUndoBytes{};
  int32_t DropUndoLength = 0;
  bool DropUndoValid = false;
  int32_t DragOffset = 0;
  TTileBitmap ClipTiles;
  TTileBitmap DragTile;  // Format, BitsPerPixel, BytesPerTile: the drag source's
  bool CloseAccepted = false;
  bool ClipFull = false;
  QString HelpFile;

  // --- controls ---
  QMdiArea* MdiArea = nullptr;
  QToolButton* OpenSpdBtn = nullptr;
  QToolButton* SaveSpdBtn = nullptr;
  QToolButton* ZoomInSpdBtn = nullptr;
  QToolButton* ZoomOutSpdBtn = nullptr;
  QToolButton* GridSpdBtn = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QString StatusSimpleText;  // held while the bar shows its panels

  QMenu* FileMenu = nullptr;
  QAction* Open1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* WindowMenu = nullptr;
  QAction* Tile1 = nullptr;
  QAction* Cascade1 = nullptr;
  QAction* ArrangeIcons1 = nullptr;
  QAction* MinimizeAll1 = nullptr;
  QAction* CloseAll1 = nullptr;
  QMenu* HelpMenu = nullptr;
  QAction* Contents1 = nullptr;
  QAction* About1 = nullptr;

  FileDialog OpenROMDialog;
  FileDialog SaveROMDialog;
  FileDialog OpenPictureDialog;
  FileDialog SavePictureDialog;
  FileDialog OpenPalDialog;
  FileDialog SavePalDialog;

  // --- MDI children (ROM views), in the frame's order ---
  int MDIChildCount() const { return int(Views.size()); }
  TChildForm* MDIChildren(int i) const { return Views[size_t(i)]; }
  // The active ROM view, or nullptr.
  TChildForm* ActiveMDIChild() const;
  QMdiSubWindow* SubWindowOf(const TChildForm* view) const;

  // --- handlers ---
  void Open1Click();
  void OpenImage(const QString& name);
  void FileMenuClick();
  void ZoomInSpdBtnClick();
  void ZoomOutSpdBtnClick();
  void GridSpdBtnClick();
  void Tile1Click();
  void Cascade1Click();
  void ArrangeIcons1Click();
  void MinimizeAll1Click();
  void Contents1Click();
  void About1Click();
  void Save1Click();
  void SaveAs1Click();
  void Close1Click();
  bool CloseAllViews();
  void CloseAll1Click();
  void Exit1Click();
  // The main window's OnClose; false keeps the program running.
  bool FormClose();

  // Status bar panel text.
  void SetStatusPanel(int panel, const QString& text);
  QString StatusPanel(int panel) const;

  // --- the tile drag (arranger/tile_drag_form.cpp) ---
  // Makes the tile at offset of the view, read in format f, the drag source.
  void SetDragSource(TChildForm* view, int32_t offset, TTileFormat f);
  // Decodes the drag source's bytes as they are now into DragTile; false
  // when there is no source.
  bool DecodeDragTile();
  // A view goes away: the drag source and the drop undo in it are dropped.
  void ForgetDragView(const TChildForm* view);

  // Called by a view when it is created and destroyed.
  void AddView(TChildForm* view);
  void RemoveView(TChildForm* view);
  // Shows the palette window, the arranger and the tile editor, in that order.
  void ShowToolWindows();
  // Shows the no-image state: Window menu, tool windows, buttons, panels.
  void EnterNoImageState();
  // Destroys every view at once, without questions (program shutdown).
  void DestroyAllViews();
  // Rebuilds the menu bar: File, the view's menus, Window, Help.
  void MergeMenus(TChildForm* view);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void BuildDialogs();
  void SubWindowActivated(QMdiSubWindow* window);
  // Moves a new view where the tool windows hide the least of it.
  void PlaceView(QMdiSubWindow* sub);

  std::vector<TChildForm*> Views;
};

extern TMainForm* MainForm;

}  // namespace vorbelle
