#pragma once
// TMainForm: the MDI frame: its menus, tool buttons, status bar and dialogs,
// and the list of open views. What the windows share (the window the tool
// windows serve, the tile clipboard, the drag) is the workspace's.

#include <QMainWindow>
#include <array>
#include <vector>

#include "platform/platform.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

namespace vorbelle {

class TChildForm;
class TOpenImage;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  bool CloseAccepted = false;
  QString HelpFile;

  // --- controls ---
  QMdiArea* MdiArea = nullptr;
  QToolButton* OpenSpdBtn = nullptr;
  QToolButton* SaveSpdBtn = nullptr;
  QToolButton* ZoomInSpdBtn = nullptr;
  QToolButton* ZoomOutSpdBtn = nullptr;
  QToolButton* GridSpdBtn = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QLabel* ChangesPanel = nullptr;  // the active view's count of changed bytes, while its marks show
  QString StatusSimpleText;  // held while the bar shows its panels

  QMenu* FileMenu = nullptr;
  QAction* Open1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QAction* ExportPatch1 = nullptr;  // "Εξαγωγή διόρθωσης..."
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
  FileDialog SavePatchDialog;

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
  // Writes the active view's changes since its file was opened or saved as
  // an IPS or BPS patch (shell/patch_export_form.cpp).
  void ExportPatch1Click();
  void Close1Click();
  bool CloseAllViews();
  void CloseAll1Click();
  void Exit1Click();
  // The main window's OnClose; false keeps the program running.
  bool FormClose();

  // A note in the status bar for a while, over the panels.
  void ShowNote(const QString& text);
  // Status bar panel text.
  void SetStatusPanel(int panel, const QString& text);
  QString StatusPanel(int panel) const;
  // The panel of changed bytes; an empty text hides it.
  void SetChangesPanel(const QString& text);

  // Called by a view when it is created; its end (the workspace's
  // ViewClosing) removes it.
  void AddView(TChildForm* view);
  // Puts a loaded view into the frame, lays it out, captions and activates it.
  void ShowNewView(TChildForm* view);
  // Shows the palette window, the arranger and the tile editor, in that order.
  void ShowToolWindows();
  // Shows the no-image state: Window menu, tool windows, buttons, panels.
  void EnterNoImageState();
  // Destroys every view at once, without questions (program shutdown).
  void DestroyAllViews();
  // The Save button is enabled exactly when File > Save is: the active view is modified.
  void ShowSaveState();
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
  // A view goes away: the last one leaves the no-image state behind.
  void ViewClosing(TOpenImage* image);

  std::vector<TChildForm*> Views;
};

extern TMainForm* MainForm;

}  // namespace vorbelle
