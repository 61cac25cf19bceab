#include "view/child_form.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include "arranger/tile_drag_ui.h"
#include "codec/image_blocks.h"
#include "editor/edit_form.h"
#include "image/file_name_ui.h"
#include "image/read_whole_file.h"
#include "image/save_file.h"
#include "journal/journal.h"
#include "palette/pal_form.h"
#include "palette/palette_row.h"
#include "platform/stretch_dib.h"
#include "image/file_name_ui.h"
#include "image/same_file.h"
#include "shell/main_form.h"
#include "shell/menu_item_ui.h"
#include "view/offset_text.h"
#include "view/paste_area_widget.h"
#include "view/view_scroll_bar_widget.h"
#include "workspace/workspace.h"

namespace vorbelle {

namespace {

constexpr int kScrollBarWidth = 16;
constexpr QRgb kGridColour = qRgb(192, 192, 192);  // silver

}  // namespace

TChildForm::TChildForm(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("ROM image"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Right presses select tiles; they bring no context menu.
  setContextMenuPolicy(Qt::PreventContextMenu);
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::black);
  setPalette(background);
  setAutoFillBackground(true);

  TileDrag = new TTileDrag(this);
  PasteArea = new TPasteArea(this, this);
  ScrollBar = new TViewScrollBar(Qt::Vertical, this);
  ScrollBar->setFocusPolicy(Qt::NoFocus);
  ScrollBar->setRange(0, 2147483647);
  connect(ScrollBar, &QScrollBar::actionTriggered, this, [this](int action) {
    int position = ScrollBar->sliderPosition();
    ScrollBarScroll(action, position);
    ScrollBar->setSliderPosition(position);
  });
  connect(ScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });

  BuildMenus();

  connect(Workspace, &TWorkspace::BytesAboutToChange, this, [this](TOpenImage* view, int64_t, int64_t) {
    if (view == this) BytesAboutToChange();
  });
  connect(Workspace, &TWorkspace::TileBytesChanged, this,
          [this](TOpenImage* view, int64_t begin, int64_t end, TByteChange change) {
            if (view == this) BytesChanged(begin, end, change);
          });
  MainForm->AddView(this);
}

TChildForm::~TChildForm() { FormDestroy(); }

void TChildForm::BuildMenus() {
  Edit1 = new QMenu(QStringLiteral("&Επεξεργασία"), this);
  connect(Edit1, &QMenu::aboutToShow, this, &TChildForm::Edit1Click);
  // A disabled item would swallow its shortcut until the menu opens again;
  // these handlers check their own conditions, so their shortcuts stay live.
  connect(Edit1, &QMenu::aboutToHide, this, [this] {
    Undodrop1->setEnabled(true);
    Copy1->setEnabled(true);
    Paste1->setEnabled(true);
  });
  Undodrop1 = AddMenuItem(Edit1, "&Αναίρεση", QKeySequence(Qt::CTRL | Qt::Key_Z));
  Copy1 = AddMenuItem(Edit1, "&Αντιγραφή", QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = AddMenuItem(Edit1, "&Επικόλληση", QKeySequence(Qt::CTRL | Qt::Key_V));
  Edit1->addSeparator();
  Goto1 = AddMenuItem(Edit1, "&Εύρεση με διεύθυνση offset...", QKeySequence(Qt::CTRL | Qt::Key_G));
  GotoAgain1 = AddMenuItem(Edit1, "Εύρεση &ξανά ", QKeySequence(Qt::Key_F3));
  Edit1->addSeparator();
  ImportBitmap1 = AddMenuItem(Edit1, "&Εισαγωγή γραφικών");
  ExportBitmap1 = AddMenuItem(Edit1, "&Εξαγωγή γραφικών ");
  Edit1->addSeparator();
  ClearArranger1 = AddMenuItem(Edit1, "Καθαρισμός προχείρου");
  connect(Undodrop1, &QAction::triggered, this, [this] { Undodrop1Click(); });
  connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
  connect(Paste1, &QAction::triggered, this, [this] { Paste1Click(); });
  connect(Goto1, &QAction::triggered, this, [this] { Goto1Click(); });
  connect(ImportBitmap1, &QAction::triggered, this, [this] { ImportBitmap1Click(); });
  connect(ExportBitmap1, &QAction::triggered, this, [this] { ExportBitmap1Click(); });
  connect(GotoAgain1, &QAction::triggered, this, [this] { GotoAgain1Click(); });
  connect(ClearArranger1, &QAction::triggered, this, [this] { ClearArranger1Click(); });

  Window1 = new QMenu(QStringLiteral("&Εμφάνιση"), this);
  Size1 = Window1->addMenu(QStringLiteral("&Μεγέθυνση"));
  auto* sizeGroup = new QActionGroup(this);
  static const char* const kSizeCaptions[] = {"&1x", "&2x", "&3x", "&4x"};
  for (int i = 0; i < 4; ++i) {
    QAction* item = AddMenuItem(Size1, kSizeCaptions[i]);
    item->setCheckable(true);
    item->setData(i + 1);
    sizeGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { N4x1Click(item); });
    SizeItems[size_t(i)] = item;
  }
  Format1 = Window1->addMenu(QStringLiteral("&Μορφή "));
  auto* formatGroup = new QActionGroup(this);
  for (int f = 0; f < TileFormatCount; ++f) {
    QAction* item = AddMenuItem(Format1, TileFormats[size_t(f)].MenuCaption);
    item->setCheckable(true);
    item->setData(f);
    formatGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { Genesis1Click(item); });
    FormatItems[size_t(f)] = item;
  }
  Gridlines1 = AddMenuItem(Window1, "&Πλέγμα   ");
  Gridlines1->setCheckable(true);
  Gridlines1->setChecked(true);
  // The check is inverted by the handler itself, as the grid button does.
  connect(Gridlines1, &QAction::triggered, this, [this] {
    Gridlines1->setChecked(!Gridlines1->isChecked());
    Gridlines1Click();
  });

  BuildPaletteMenu();
  BuildChangeMenus();
  BuildBlockMenu();
}

// --- opening and activation ---

int32_t TChildForm::LoadImage(const QString& name, TFileReading& reading) {
  FileName = name;
  ReadResult read = reading.Take();
  LoadError = QString::fromStdString(read.error);
  switch (read.status) {
    case ReadResult::Status::Ok: break;
    case ReadResult::Status::NoMemory: return 0;
    case ReadResult::Status::CannotOpen: return -1;
    case ReadResult::Status::TooLarge: return -2;
  }
  // Neither hashed nor copied now: an image that is only looked at costs no pass over its bytes.
  DiskState = FingerprintOf(read.stat, read.statTakenAt);
  Journal = std::make_unique<TJournal>(NativeName(name), DiskState);
  Rom = std::move(read.bytes);
  FileMode = PermissionBitsOf(NativeName(FileName));
  RomSize = int32_t(Rom.size());
  RomData = Rom.data();
  TakeBytesAsTheFile();

  FileExt = NameFromNative(UpperAscii(ExtensionOf(NativeName(FileName))));
  SetFormat(InitialFormatForExtension(FileExt.toStdString().c_str()));

  PaletteFileName = WithExtensionOf(FileName, QStringLiteral(".VRP"));
  // File names are case-sensitive here: a palette file saved elsewhere may
  // carry its extension in lower case.
  const QString lowerCase = WithExtensionOf(FileName, QStringLiteral(".vrp"));
  const auto exists = [](const QString& name) {
    std::error_code ec;
    return std::filesystem::exists(NativeName(name), ec);
  };
  const bool onlyLowerCase = !exists(PaletteFileName) && exists(lowerCase);
  const QString palette = onlyLowerCase ? lowerCase : PaletteFileName;
  // An image named like its palette (level.VRP), or beside a link to itself
  // under that name, is no palette of its own.
  const bool itself = SameFile(NativeName(palette), NativeName(FileName));
  if (itself || !LoadPalette(palette)) {
    SetPaletteFormat(pfRGB);
    PaletteCount = 256;
    Palette = DefaultPalette;
    CheckEntriesItem(256);
  }

  Zoom = 3;
  SizeItems[2]->setChecked(true);
  if (MainForm->MDIChildCount() == 1) Transfertoclipboard1Click();
  return 1;
}

void TChildForm::FormActivate() {
  // A window manager may have closed a tool window through a close box of its
  // own; the tool windows serve every view, so they come back.
  MainForm->ShowToolWindows();
  if (CurrentTile && int64_t(*CurrentTile) + BytesPerTile <= RomSize)
    EditForm->LoadTile(this, *CurrentTile, TileFormat, TilePixels{}, TileBitmap);
  else
    EditForm->ClearTile(this);
  EditForm->FormPaint();
  EditForm->SpeedButton4->setEnabled(Undo.UndoCount > 0);
  MainForm->SetStatusPanel(0, QString::fromStdString(SizeText(RomSize)));
  UpdateStatusOffset();
  MainForm->SetStatusPanel(2, QString::fromUtf8(FormatInfo(TileFormat).StatusName));
  ShowChangeCount();
  Workspace->SetActiveView(this);
  PalForm->RefreshPalette();
  // Once the activation is over: a question of its own may come of it.
  QTimer::singleShot(0, this, [this] {
    if (!released_) CheckFileOnDisk();
  });
}

// --- format ---

ScrollRange TChildForm::Range() const { return {ScrollBar->minimum(), ScrollBar->maximum()}; }

int32_t TChildForm::PageMinimum() const {
  // A block's decompressed bytes carry no header of the image's format.
  return IsBlockView() ? 0 : ScrollMinimum(TileFormat, Bytes());
}

void TChildForm::SetFormat(TTileFormat f) {
  const QSignalBlocker quiet(ScrollBar);  // callers decode and paint themselves
  const int32_t before = Offset;
  TileFormat = f;
  ScrollBar->setMaximum(2147483647);
  BitsPerPixel = FormatInfo(f).BitsPerPixel;
  FormatItems[f]->setChecked(true);
  const int32_t minimum = PageMinimum();
  ScrollBar->setMinimum(minimum);
  if (Offset < minimum) Offset = minimum;
  BytesPerTile = BitsPerPixel * TileWidth * TileHeight / 8;
  BytesPerRow = BytesPerTile * Cols;
  BytesPerPage = BytesPerRow * Rows;
  const ScrollRange range = PageScrollRange(RomSize, BytesPerPage, minimum);
  ScrollBar->setRange(range.Min, range.Max);
  SetScrollSteps();
  Offset = range.Clamp(Offset);
  ScrollBar->setValue(Offset);
  UpdateStatusOffset();
  SetDecodeFormat(TileBitmap, f);
  TileBitmap.SkipTiles = 0;
  TileBitmap.DecodeCols = Cols;
  TileBitmap.DecodeRows = Rows;
  if (Offset != before) EndSelection();  // the page moved: no scroll signal tells it
}

void TChildForm::Genesis1Click(QAction* sender) {
  const int32_t oldBpp = BitsPerPixel;
  SetFormat(TTileFormat(sender->data().toInt()));
  MainForm->SetStatusPanel(2, QString::fromUtf8(FormatInfo(TileFormat).StatusName));
  DecodePage();
  RescalePaletteRowAndRefresh(oldBpp);
}

// --- geometry and painting ---

void TChildForm::DecodePage() {
  if (!TileBitmap.Bits || TileBitmap.ColCount != Cols || TileBitmap.RowCount != Rows) return;
  // A page that runs past the end of a short image shows colour 0 beyond it.
  DecodeTilesWithin({RomData, size_t(RomSize)}, Offset, TileBitmap, pageTail_);
}

bool TChildForm::OnPage(int32_t offset) const {
  return Offset <= offset && int64_t(offset) < int64_t(Offset) + BytesPerPage;
}

bool TChildForm::OnPage(int64_t begin, int64_t end) const {
  return begin < int64_t(Offset) + BytesPerPage && end > Offset;
}

void TChildForm::BytesChanged(int64_t begin, int64_t end, TByteChange change) {
  ChangesWritten(begin, end);
  ShowModified();
  if (change == TByteChange::Edit) JournalBytes(begin, end);
  if (!OnPage(begin, end)) return;
  DecodePage();
  FormPaint();
}

void TChildForm::ShowCaption() {
  // "[*]" is where the window system's caption shows the modified mark.
  setWindowTitle(ShownName(Title()) + QStringLiteral("[*]"));
  ShowModified();
  for (TChildForm* block : BlockViews()) block->ShowCaption();  // they name this view's file
}

void TChildForm::ShowModified() {
  setWindowModified(Modified);
  MainForm->ShowSaveState();
}

void TChildForm::LayoutView() {
  resizeAttached_ = false;
  BytesPerRow = BytesPerTile * Cols;
  BytesPerPage = BytesPerRow * Rows;
  {
    const QSignalBlocker quiet(ScrollBar);  // this layout decodes and paints below
    const int32_t before = Offset;
    const ScrollRange range =
        PageScrollRange(RomSize, BytesPerPage, PageMinimum());
    ScrollBar->setRange(range.Min, range.Max);
    SetScrollSteps();
    Offset = range.Clamp(Offset);
    ScrollBar->setValue(Offset);
    // A page that no longer fits moved the view: the status line follows it,
    // and the selection goes as with any scroll.
    if (Offset != before) {
      UpdateStatusOffset();
      EndSelection();
    }
  }
  CellWidth = TileWidth * Zoom;
  CellHeight = TileHeight * Zoom;
  const QSize backSize(Cols * CellWidth, Rows * CellHeight);
  if (BackBuffer.size() != backSize) BackBuffer = QImage(backSize, QImage::Format_RGB32);
  if (TileBitmap.ColCount != Cols || TileBitmap.RowCount != Rows) {
    TileBitmap.TileWidth = TileWidth;
    TileBitmap.TileHeight = TileHeight;
    TileBitmap.ColCount = Cols;
    TileBitmap.RowCount = Rows;
    CreateTileDib(TileBitmap);
  }
  TileBitmap.DecodeCols = Cols;
  TileBitmap.DecodeRows = Rows;
  KeepSelectionOnPage();
  KeepPasteOnPage();
  SetClientSize(backSize.width() + kScrollBarWidth, backSize.height());
  DecodePage();
  FormPaint();
  resizeAttached_ = true;
}

void TChildForm::SetClientSize(int width, int height) {
  clientSize_ = QSize(width, height);
  resize(clientSize_);
  // The subwindow's size hint is our client size plus its own frame.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->resize(sub->sizeHint());
  PlaceScrollBar(width, height);
  // The bar may have moved while the subwindow still had its old size, and the
  // repaint it asked for then can be lost; page steps repaint only its handle,
  // so it is repainted whole once the sizes are set.
  ScrollBar->update();
}

void TChildForm::PlaceScrollBar(int width, int height) {
  ScrollBar->setGeometry(width - kScrollBarWidth, 0, kScrollBarWidth, height);
  PasteArea->setGeometry(0, 0, std::max(width - kScrollBarWidth, 0), height);
}

QSize TChildForm::sizeHint() const {
  return clientSize_.isValid() ? clientSize_ : QSize(272, 256);
}

void TChildForm::SetScrollSteps() {
  // The wheel moves whole rows, as the arrow buttons do.
  ScrollBar->setSingleStep(std::max(BytesPerRow, 1));
  ScrollBar->setPageStep(std::max(BytesPerPage, 1));
}

void TChildForm::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
  for (int i = 0; i < std::abs(notches); ++i)
    ScrollBar->triggerAction(notches > 0 ? QAbstractSlider::SliderSingleStepSub
                                         : QAbstractSlider::SliderSingleStepAdd);
  event->accept();
}

void TChildForm::FormResize() {
  if (CellWidth <= 0 || CellHeight <= 0) return;  // not laid out yet
  Cols = std::clamp((width() - kScrollBarWidth) / CellWidth, 8, 64);
  Rows = std::clamp(height() / CellHeight, 8, 64);
  LayoutView();
}

void TChildForm::FormPaint() {
  if (BackBuffer.isNull()) return;
  DrawTilesZoomed(BackBuffer, TileBitmap, Zoom,
                  Gridlines1->isChecked() ? std::optional(kGridColour) : std::nullopt);
  if (SelShown) DrawSelection();
  update(BackBuffer.rect());
}

void TChildForm::DrawSelection() {
  if (Selection().Empty() || BackBuffer.isNull()) return;
  const QRect cells = PixelsOf(Selection());
  for (int y = cells.top(); y <= cells.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(BackBuffer.scanLine(y));
    for (int x = cells.left(); x <= cells.right(); ++x) line[x] ^= 0x00FFFFFFu;
  }
}

void TChildForm::paintEvent(QPaintEvent* event) {
  // Only what the event asks for: the picture straight from the back buffer,
  // black wherever the back buffer does not reach.
  QPainter painter(this);
  const QRegion picture = event->region() & BackBuffer.rect();
  // The change marks go over the picture, never into the back buffer:
  // exports and copies stay as they are.
  if (Changes1->isChecked())
    PaintPictureWithChanges(painter, picture);
  else
    for (const QRect& r : picture) painter.drawImage(r.topLeft(), BackBuffer, r);
  for (const QRect& r : event->region() - picture) painter.fillRect(r, Qt::black);
}

void TChildForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceScrollBar(width(), height());
  if (resizeAttached_) FormResize();
}

void TChildForm::N4x1Click(QAction* sender) {
  sender->setChecked(true);
  Zoom = sender->data().toInt();
  LayoutView();
}

void TChildForm::Gridlines1Click() {
  Gridlines1->setChecked(!Gridlines1->isChecked());
  FormPaint();
}

// --- destruction ---

void TChildForm::FormDestroy() {
  // Every window that shows this view's bytes or serves it lets it go; the
  // main window leaves the no-image state behind the last one.
  Workspace->CloseView(this);
}

void TChildForm::closeEvent(QCloseEvent* event) {
  TCloseAction action = caFree;
  FormClose(action);
  if (action == caNone) {
    event->ignore();
    return;
  }
  released_ = true;
  event->accept();
}

bool TChildForm::RequestClose() {
  if (released_) {
    MainForm->CloseAccepted = true;
    return true;
  }
  if (QMdiSubWindow* sub = MainForm->SubWindowOf(this)) sub->close();
  else close();
  return MainForm->CloseAccepted;
}

}  // namespace vorbelle
