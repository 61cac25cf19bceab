#include "shell/main_form.h"
#include "shell/menu_item_ui.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <limits>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/greek_number.h"
#include "platform/platform.h"
#include "shell/about_form.h"
#include "image/file_name_ui.h"
#include "shell/help_file_ui.h"
#include "shell/title_bar_press_ui.h"
#include "image/read_whole_file.h"
#include "platform/tool_glyphs.h"
#include "shell/unfinished_save_ui.h"
#include "view/child_form.h"
#include "view/offset_text.h"
#include "view/view_placement.h"
#include "workspace/workspace.h"

namespace vorbelle {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  MainForm = this;  // views created from here on find their frame
  setWindowTitle(QStringLiteral("Vorbelle"));
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  resize(1024, 768);

  MdiArea = new QMdiArea(this);
  MdiArea->setBackground(QColor(128, 128, 128));  // application workspace
  // A view grown past the frame stays reachable, as in any MDI client area.
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(MdiArea);
  // The tool bar neither moves nor floats: nothing to animate, and an animated
  // main window makes an animation object at every layout of its frame.
  setAnimated(false);
  connect(MdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::SubWindowActivated);
  connect(Workspace, &TWorkspace::ViewClosing, this, &TMainForm::ViewClosing);

  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  BuildDialogs();
  FormCreate();
}

TMainForm::~TMainForm() {
  DestroyAllViews();
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
  // The plane table is a compile-time constant and the drag tile the
  // workspace's; nothing to build here.
  HelpFile = FindHelpFile(CurrentFolderName(), ProgramFolderName());
}

void TMainForm::BuildMenus() {
  FileMenu = new QMenu(QStringLiteral("&Αρχείο"), this);
  connect(FileMenu, &QMenu::aboutToShow, this, &TMainForm::FileMenuClick);
  Open1 = AddMenuItem(FileMenu, "Άνοι&γμα...", QKeySequence(Qt::CTRL | Qt::Key_O));
  New1 = AddMenuItem(FileMenu, "&Νέο...", QKeySequence(Qt::CTRL | Qt::Key_N));
  Close1 = AddMenuItem(FileMenu, "&Κλείσιμο");
  Save1 = AddMenuItem(FileMenu, "&Αποθήκευση", QKeySequence(Qt::CTRL | Qt::Key_S));
  SaveAs1 = AddMenuItem(FileMenu, "Αποθήκευση &ως...");
  ExportPatch1 = AddMenuItem(FileMenu, "Εξαγωγή διόρθωσης...");
  FileMenu->addSeparator();
  Exit1 = AddMenuItem(FileMenu, "Έ&ξοδος");
  connect(Open1, &QAction::triggered, this, &TMainForm::Open1Click);
  connect(Close1, &QAction::triggered, this, &TMainForm::Close1Click);
  connect(Save1, &QAction::triggered, this, &TMainForm::Save1Click);
  connect(SaveAs1, &QAction::triggered, this, &TMainForm::SaveAs1Click);
  connect(ExportPatch1, &QAction::triggered, this, &TMainForm::ExportPatch1Click);
  connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);

  WindowMenu = new QMenu(QStringLiteral("&Παράθυρο"), this);
  Tile1 = AddMenuItem(WindowMenu, "&Παράθεση");
  Cascade1 = AddMenuItem(WindowMenu, "&Επικάλυψη");
  ArrangeIcons1 = AddMenuItem(WindowMenu, "&Τακτοποίηση");
  MinimizeAll1 = AddMenuItem(WindowMenu, "Ε&λαχιστοποίηση");
  CloseAll1 = AddMenuItem(WindowMenu, "&Κλείσιμο");
  connect(Tile1, &QAction::triggered, this, &TMainForm::Tile1Click);
  connect(Cascade1, &QAction::triggered, this, &TMainForm::Cascade1Click);
  connect(ArrangeIcons1, &QAction::triggered, this, &TMainForm::ArrangeIcons1Click);
  connect(MinimizeAll1, &QAction::triggered, this, &TMainForm::MinimizeAll1Click);
  connect(CloseAll1, &QAction::triggered, this, &TMainForm::CloseAll1Click);
  // The frame lists the open views at the end of the Window menu.
  connect(WindowMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : WindowMenu->actions())
      if (a->property("viewList").toBool()) delete a;
    TChildForm* active = ActiveMDIChild();
    for (int i = 0; i < MDIChildCount(); ++i) {
      TChildForm* view = Views[size_t(i)];
      if (view->Released()) continue;
      QAction* item = WindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(view->Title()));
      item->setProperty("viewList", true);
      item->setCheckable(true);
      item->setChecked(view == active);
      connect(item, &QAction::triggered, this, [this, view] {
        if (QMdiSubWindow* sub = SubWindowOf(view)) MdiArea->setActiveSubWindow(sub);
      });
    }
  });
  WindowMenu->menuAction()->setVisible(false);

  HelpMenu = new QMenu(QStringLiteral("&Βοήθεια"), this);
  Contents1 = AddMenuItem(HelpMenu, "&Βοήθεια", QKeySequence(Qt::Key_F1));
  About1 = AddMenuItem(HelpMenu, "&Πληροφορίες για το πρόγραμμα");
  connect(Contents1, &QAction::triggered, this, &TMainForm::Contents1Click);
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

  MergeMenus(nullptr);
}

void TMainForm::MergeMenus(TChildForm* view) {
  QMenuBar* bar = menuBar();
  bar->clear();
  bar->addMenu(FileMenu);
  if (view) {
    bar->addMenu(view->Edit1);
    bar->addMenu(view->Window1);
    bar->addMenu(view->Palette1);
    bar->addMenu(view->Compression1);
  }
  bar->addMenu(WindowMenu);
  bar->addMenu(HelpMenu);
}

void TMainForm::BuildToolBar() {
  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("ToolBar"));
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  toolBar->setFixedHeight(39);
  toolBar->setIconSize(QSize(24, 24));
  toolBar->setStyleSheet(QStringLiteral("QToolBar { background: #c0c0c0; }"));
  addToolBar(Qt::TopToolBarArea, toolBar);

  struct ButtonDesign {
    QToolButton** button;
    const char* hint;
    ToolGlyph glyph;
    void (TMainForm::*click)();
    bool enabled;
  };
  const ButtonDesign buttons[] = {
      {&OpenSpdBtn, "Άνοιγμα", ToolGlyph::Open, &TMainForm::Open1Click, true},
      {&SaveSpdBtn, "Αποθήκευση", ToolGlyph::Save, &TMainForm::Save1Click, false},
      {&ZoomInSpdBtn, "Μεγέθυνση", ToolGlyph::ZoomIn, &TMainForm::ZoomInSpdBtnClick, false},
      {&ZoomOutSpdBtn, "Σμίκρυνση", ToolGlyph::ZoomOut, &TMainForm::ZoomOutSpdBtnClick, false},
      {&GridSpdBtn, "Πλέγμα", ToolGlyph::Grid, &TMainForm::GridSpdBtnClick, false},
  };
  for (const ButtonDesign& design : buttons) {
    auto* b = new QToolButton(toolBar);
    b->setToolTip(QString::fromUtf8(design.hint));
    b->setIcon(ToolIcon(design.glyph));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(33, 33);
    b->setAutoRaise(true);
    b->setEnabled(design.enabled);
    connect(b, &QToolButton::clicked, this, design.click);
    toolBar->addWidget(b);
    *design.button = b;
  }
}

void TMainForm::BuildStatusBar() {
  statusBar()->setSizeGripEnabled(false);
  const int widths[3] = {80, 220, 50};
  // The panels keep their widths whatever they show, so none moves when the
  // percentage gains a digit. The monospaced font is made small enough for
  // the widest position text to fit whole, where the font found for
  // "Courier New" runs wider than the panel.
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPixelSize(17);
  constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
  const QString widest = QString::fromStdString(OffsetText(kLargest, kLargest));
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(statusBar());
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i < 2)
      panel->setFixedWidth(widths[i]);
    else
      panel->setMinimumWidth(widths[i]);
    StatusPanels[size_t(i)] = panel;
  }
  // A framed label indents its text by half an "x".
  const auto needed = [&] {
    const QFontMetrics metrics(mono);
    return metrics.horizontalAdvance(widest) + metrics.horizontalAdvance(QLatin1Char('x')) / 2;
  };
  const int room = widths[1] - 2 * StatusPanels[1]->frameWidth();
  while (mono.pixelSize() > 8 && needed() > room) mono.setPixelSize(mono.pixelSize() - 1);
  for (int i = 0; i < 3; ++i) {
    StatusPanels[size_t(i)]->setFont(mono);
    // The last panel takes the rest of the bar.
    statusBar()->addWidget(StatusPanels[size_t(i)], i == 2 ? 1 : 0);
  }
  // At the right end, and kept there while a note covers the other panels.
  ChangesPanel = new QLabel(statusBar());
  ChangesPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // As wide as the largest count needs, so that it keeps its place as the count grows.
  const QFontMetrics metrics(ChangesPanel->font());
  ChangesPanel->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("2.147.483.647 bytes διαφέρουν")) +
                              metrics.horizontalAdvance(QLatin1Char('x')) + 2 * ChangesPanel->frameWidth());
  statusBar()->addPermanentWidget(ChangesPanel);
  ChangesPanel->hide();
}

void TMainForm::BuildDialogs() {
  OpenROMDialog.Kind = FileDialogKind::Open;
  OpenROMDialog.Title = QStringLiteral("Άνοιγμα");
  OpenROMDialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofNoReadOnlyReturn;
  OpenROMDialog.Filter = QStringLiteral(
      "Όλα τα αρχεία|*.*|Όλα τα roms|*.ADF;*.BIN;*.GB;*.GBA;*.GBC;*.NES;*.NGP;*.PCE;*.SMC;*.SMD;"
      "*.SMS;*.VB;*.XDF|Amiga|*.ADF|Gameboy/Gameboy color|*.GB;*.GBC|Gameboy Advance|*.GBA|"
      "Genesis|*.SMD;*.BIN|NES|*.NES|NGPC|*.NGP|PC Engine|*.PCE|Sega Master System|*.SMS|SNES|"
      "*.SMC|Virtual boy|*.VB|X68000|*.XDF|"
      "Άλλα roms: SNES, Genesis, Game Gear|*.SFC;*.MD;*.GEN;*.GG");

  SaveROMDialog.Kind = FileDialogKind::Save;
  SaveROMDialog.Title = QStringLiteral("Αποθήκευση");
  SaveROMDialog.Options = ofOverwritePrompt | ofHideReadOnly;
  SaveROMDialog.Filter = QStringLiteral(
      "Όλα τα αρχεία|*.*|Amiga|*.ADF|Gameboy|*.GB|Gameboy color|*.GBC|Gameboy Advance|*.GBA|"
      "Genesis|*.SMD|NES|*.NES|NGPC|*.NGP|SMS|*.SMS|SNES|*.SMC|Virtual boy|*.VB|X68000|*.XDF");

  SavePictureDialog.Kind = FileDialogKind::Save;
  SavePictureDialog.Title = QStringLiteral("Αποθήκευση γραφικών");
  SavePictureDialog.DefaultExt = QStringLiteral("BMP");
  SavePictureDialog.Filter = QStringLiteral("Windows Bitmap (*.BMP)|*.BMP|PNG (*.PNG)|*.PNG");
  SavePictureDialog.Options = ofOverwritePrompt | ofHideReadOnly;
  OpenPictureDialog = SavePictureDialog;
  OpenPictureDialog.Kind = FileDialogKind::Open;
  OpenPictureDialog.Title = QStringLiteral("Άνοιγμα αρχείου γραφικών");

  OpenPalDialog.Kind = FileDialogKind::Open;
  OpenPalDialog.Title = QStringLiteral("Άνοιγμα παλέτας");
  OpenPalDialog.DefaultExt = QStringLiteral("VRP");
  OpenPalDialog.Filter = QStringLiteral(
      "Όλες οι υποστηριζόμενες παλέτες|*.VRP;*.ST?;*.ZS?|Παλέτες Vorbelle (*.VRP)|*.VRP|"
      "NESticle Save States (*.STA)|*.ST?|ZSNES Save States (*.ZST)|*.ZS?");
  OpenPalDialog.Options = ofHideReadOnly | ofPathMustExist | ofFileMustExist | ofNoReadOnlyReturn;

  SavePalDialog.Kind = FileDialogKind::Save;
  SavePalDialog.Title = QStringLiteral("Αποθήκευση παλέτας");
  SavePalDialog.DefaultExt = QStringLiteral("VRP");
  SavePalDialog.Filter = QStringLiteral("Παλέτες Vorbelle (*.VRP)|*.VRP");
  SavePalDialog.Options = 0;

  SavePatchDialog.Kind = FileDialogKind::Save;
  SavePatchDialog.Title = QStringLiteral("Εξαγωγή διόρθωσης");
  // Patches go by lower-case names, as they are shared.
  SavePatchDialog.DefaultExt = QStringLiteral("ips");
  SavePatchDialog.Filter = QStringLiteral("Διόρθωση IPS (*.ips)|*.ips|Διόρθωση BPS (*.bps)|*.bps");
  SavePatchDialog.Options = ofOverwritePrompt | ofHideReadOnly;
}

// --- views ---

void TMainForm::AddView(TChildForm* view) { Views.push_back(view); }

void TMainForm::ViewClosing(TOpenImage* image) {
  auto* view = dynamic_cast<TChildForm*>(image);
  if (!view) return;
  if (MDIChildCount() == 1 && Views.front() == view) EnterNoImageState();
  std::erase(Views, view);
}

QMdiSubWindow* TMainForm::SubWindowOf(const TChildForm* view) const {
  return view ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
}

TChildForm* TMainForm::ActiveMDIChild() const {
  QMdiSubWindow* sub = MdiArea->activeSubWindow();
  auto* view = sub ? qobject_cast<TChildForm*>(sub->widget()) : nullptr;
  return view && !view->Released() ? view : nullptr;
}

void TMainForm::SubWindowActivated(QMdiSubWindow* window) {
  ShowSaveState();
  auto* view = window ? qobject_cast<TChildForm*>(window->widget()) : nullptr;
  if (!view || view->Released()) return;
  MergeMenus(view);
  if (view->OnActivateSet) view->FormActivate();
}

void TMainForm::ShowSaveState() {
  const TChildForm* view = ActiveMDIChild();
  SaveSpdBtn->setEnabled(view && view->Modified);
}

void TMainForm::DestroyAllViews() {
  const std::vector<TChildForm*> views = Views;  // destruction edits the list
  for (TChildForm* view : views) {
    if (QMdiSubWindow* sub = SubWindowOf(view))
      delete sub;
    else
      delete view;
  }
}

void TMainForm::SetStatusPanel(int panel, const QString& text) {
  StatusPanels[size_t(panel)]->setText(text);
}

void TMainForm::ShowNote(const QString& text) { statusBar()->showMessage(ShownName(text), 8000); }

QString TMainForm::StatusPanel(int panel) const { return StatusPanels[size_t(panel)]->text(); }

void TMainForm::SetChangesPanel(const QString& text) {
  ChangesPanel->setText(text);
  ChangesPanel->setVisible(!text.isEmpty());
}

// --- opening ---

void TMainForm::Open1Click() {
  OpenROMDialog.FileName.clear();
  if (OpenROMDialog.Execute()) OpenImage(OpenROMDialog.FileName);
}

void TMainForm::OpenImage(const QString& name) {
  // A save of this file that did not finish may have left it torn: asked
  // before anything of the opening shows.
  OfferUnfinishedSaveBackups(name);
  StatusSimpleText = QStringLiteral("Φόρτωση ROM...");
  setCursor(Qt::WaitCursor);
  QApplication::processEvents();
  // A large file is read on threads of their own while the window is made;
  // nothing this program does can write it meanwhile, since no event is
  // handled until the view has its bytes.
  TFileReading reading(NativeName(name));
  WindowMenu->menuAction()->setVisible(true);
  ShowToolWindows();

  // Nothing of the new view is drawn before it is laid out and activated:
  // Qt paints only from the event loop, which nothing below runs while the
  // view is in the MDI area (a message box during the load comes before it
  // joins). Suspending the area's updates as well would only repaint all of it
  // afterwards, which costs much of an open's own time.
  auto* view = new TChildForm();
  const int32_t result = view->LoadImage(name, reading);
  if (result == 1) {
    view->RecoverUnsavedEdits();
    ShowNewView(view);
  } else {
    if (result == -1) {
      MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει\n(%2)").arg(name, view->LoadError),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    } else if (result == -2) {
      MessageBox(QStringLiteral("Πρόβλημα: το αρχείο '%1' δεν ανοίγει, γιατί είναι πολύ μεγάλο "
                                "(πάνω από %2 bytes)")
                     .arg(name, GreekNumber(MaxImageFileSize)),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    } else {
      MessageBox(QStringLiteral("Πρόβλημα: δεν υπάρχει αρκετή μνήμη για το αρχείο"),
                 QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
      if (MDIChildCount() == 1) QApplication::exit(0);
    }
    delete view;
  }
  setCursor(Qt::ArrowCursor);
}

void TMainForm::ShowNewView(TChildForm* view) {
  QMdiSubWindow* sub = MdiArea->addSubWindow(view);
  sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowCloseButtonHint);
  sub->setWindowIcon(AppIcon());
  LetPressesHitTheTitleBar(sub);
  sub->show();
  view->LayoutView();
  PlaceView(sub);
  view->ShowCaption();
  MdiArea->setActiveSubWindow(sub);  // merges the view's menus
  view->OnActivateSet = true;
  view->FormActivate();
  view->setFocus();
  ShowSaveState();
  ZoomInSpdBtn->setEnabled(true);
  ZoomOutSpdBtn->setEnabled(true);
  GridSpdBtn->setEnabled(true);
}

void TMainForm::PlaceView(QMdiSubWindow* sub) {
  QWidget* area = MdiArea->viewport();
  const auto placement = [](const QRect& r) {
    return PlacementRect{r.x(), r.y(), r.width(), r.height()};
  };
  std::vector<PlacementRect> toolWindows, views;
  for (QWidget* tool : std::initializer_list<QWidget*>{PalForm, EditForm, ClipForm})
    if (tool->isVisible()) {
      const QRect frame = tool->frameGeometry();
      toolWindows.push_back(placement(QRect(area->mapFromGlobal(frame.topLeft()), frame.size())));
    }
  for (QMdiSubWindow* other : MdiArea->subWindowList())
    if (other != sub && other->isVisible() && !other->isMinimized())
      views.push_back(placement(other->geometry()));
  const PlacementPoint at =
      PlaceNewView(placement(area->rect()), sub->width(), sub->height(), toolWindows, views);
  sub->move(at.X, at.Y);
}

void TMainForm::ShowToolWindows() {
  bool shown = false;
  for (QWidget* tool : std::initializer_list<QWidget*>{PalForm, ClipForm, EditForm}) {
    if (tool->isVisible()) continue;
    // A tool window comes up beside the views, not in their place.
    tool->setAttribute(Qt::WA_ShowWithoutActivating);
    tool->show();
    shown = true;
  }
  // Some window systems activate a window as it appears all the same; the
  // keyboard stays with the frame that had it.
  if (shown && isActiveWindow()) activateWindow();
}

void TMainForm::EnterNoImageState() {
  SaveSpdBtn->setEnabled(false);
  ZoomInSpdBtn->setEnabled(false);
  ZoomOutSpdBtn->setEnabled(false);
  GridSpdBtn->setEnabled(false);
  WindowMenu->menuAction()->setVisible(false);
  PalForm->hide();
  ClipForm->hide();
  EditForm->hide();
  for (int i = 0; i < 3; ++i) SetStatusPanel(i, QString());
  SetChangesPanel(QString());
  Workspace->SetActiveView(nullptr);
  MergeMenus(nullptr);
}

// --- commands ---

void TMainForm::FileMenuClick() {
  TChildForm* view = ActiveMDIChild();
  ShowSaveState();
  Save1->setEnabled(view && view->Modified);
  Close1->setEnabled(view != nullptr);
  // A block view has no file to save under another name or to patch; its Save writes it into its image.
  SaveAs1->setEnabled(view != nullptr && !view->IsBlockView());
  ExportPatch1->setEnabled(view != nullptr && !view->IsBlockView());
}

void TMainForm::ZoomInSpdBtnClick() {
  TChildForm* view = ActiveMDIChild();
  if (!view || view->Zoom >= 4) return;
  ++view->Zoom;
  view->SizeItems[size_t(view->Zoom - 1)]->setChecked(true);
  view->LayoutView();
}

void TMainForm::ZoomOutSpdBtnClick() {
  TChildForm* view = ActiveMDIChild();
  if (!view || view->Zoom <= 1) return;
  --view->Zoom;
  view->SizeItems[size_t(view->Zoom - 1)]->setChecked(true);
  view->LayoutView();
}

void TMainForm::GridSpdBtnClick() {
  if (TChildForm* view = ActiveMDIChild()) view->Gridlines1Click();
}

void TMainForm::Tile1Click() { MdiArea->tileSubWindows(); }
void TMainForm::Cascade1Click() { MdiArea->cascadeSubWindows(); }

void TMainForm::ArrangeIcons1Click() {
  // Lines the minimised views up along the bottom of the frame.
  int x = 0;
  for (QMdiSubWindow* sub : MdiArea->subWindowList())
    if (sub->isMinimized()) {
      sub->move(x, MdiArea->viewport()->height() - sub->height());
      x += sub->width();
    }
}

void TMainForm::MinimizeAll1Click() {
  for (TChildForm* view : Views)
    if (QMdiSubWindow* sub = SubWindowOf(view)) sub->showMinimized();
  if (TChildForm* active = ActiveMDIChild())
    if (QMdiSubWindow* sub = SubWindowOf(active)) sub->showMinimized();
}

void TMainForm::Contents1Click() {
  const QString why = CurrentPlatform().HelpContext(HelpFile, 3002);
  if (!why.isEmpty())
    MessageBox(QStringLiteral("Πρόβλημα: το αρχείο βοήθειας '%1' δεν ανοίγει\n(%2)").arg(HelpFile, why),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
}

void TMainForm::About1Click() {
  AboutForm->move(AboutForm->screen()->geometry().center() - AboutForm->rect().center());
  ShowModal(*AboutForm);
}

// --- closing ---

void TMainForm::Close1Click() {
  if (TChildForm* view = ActiveMDIChild()) view->RequestClose();
}

bool TMainForm::CloseAllViews() {
  const std::vector<TChildForm*> views = Views;  // released views stay until deleted
  for (TChildForm* view : views) {
    view->RequestClose();
    if (!CloseAccepted) return false;
  }
  return true;
}

void TMainForm::CloseAll1Click() { CloseAllViews(); }

void TMainForm::Exit1Click() { close(); }

bool TMainForm::FormClose() { return CloseAllViews(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  QApplication::quit();
}

}  // namespace vorbelle
