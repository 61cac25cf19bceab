// What differs from the file as last opened or saved: the outlines over the
// changed tiles and their count in the status bar, the visits from one
// changed tile to the next, and the revert of a selection to the file's bytes.

#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QToolButton>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "codec/image_blocks.h"
#include "editor/edit_form.h"
#include "platform/greek_number.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "shell/menu_item_ui.h"
#include "view/child_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

namespace {

// The outline: dashes of white and black, so it shows on every colour a
// palette can give and apart from the silver grid.
constexpr int kMarkDash = 3;

// The outline's colour at each place along a side, for sides as long as the
// largest page (64 cells at zoom 4) and then some.
const std::array<QRgb, 4096>& MarkColours() {
  static const std::array<QRgb, 4096> colours = [] {
    std::array<QRgb, 4096> c{};
    for (size_t i = 0; i < c.size(); ++i) c[i] = (i / kMarkDash) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    return c;
  }();
  return colours;
}

// The outlines of one row of cells: their rings, and the lines between the
// rings' top and bottom lines, which hold only the rings' sides.
struct RowOutlines {
  std::vector<QRect> rings;
  int middleTop = 0;
  int middleBottom = -1;
};

// Writes the outlines' pixels that lie in `clip` (the picture's coordinates)
// into 32-bit pixels where the picture's (x, y) is at bits + (y + at.y()) *
// stride + (x + at.x()) * 4, over the picture already there. A side's colour
// follows its line, a top or bottom line's its column, so outlines next to
// each other dash alike.
void WriteOutlines(uchar* bits, qsizetype stride, QPoint at, const QRect& clip, const RowOutlines& outlines,
                   std::vector<int>& sides) {
  if (clip.isEmpty()) return;
  const std::array<QRgb, 4096>& colours = MarkColours();
  const int left = clip.left(), right = clip.right();
  sides.clear();
  for (const QRect& ring : outlines.rings)
    for (int x : {ring.left(), ring.right()})
      if (x >= left && x <= right) sides.push_back(x);
  for (int y = clip.top(); y <= clip.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(bits + qsizetype(y + at.y()) * stride) + at.x();
    const QRgb side = colours[size_t(y) % colours.size()];
    if (y >= outlines.middleTop && y <= outlines.middleBottom) {
      for (int x : sides) line[x] = side;
      continue;
    }
    for (const QRect& ring : outlines.rings) {
      if (y < ring.top() || y > ring.bottom()) continue;
      if (y == ring.top() || y == ring.bottom()) {
        const int l = std::max(ring.left(), left), r = std::min(ring.right(), right);
        if (l <= r && r < int(colours.size())) std::copy(colours.data() + l, colours.data() + r + 1, line + l);
        continue;
      }
      if (ring.left() >= left && ring.left() <= right) line[ring.left()] = side;
      if (ring.right() >= left && ring.right() <= right) line[ring.right()] = side;
    }
  }
}

// The 32-bit pixels a paint lands on, where they can be written directly:
// the window's backing store, as Qt paints a widget into it.
struct PixelsBelow {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  QPoint at;                     // the widget's (x, y) is the device's (x, y) + at
  std::vector<QRect> writable;  // where the paint may write, in the widget's coordinates
};

// The painter's device pixels, when they are plain 32-bit pixels one to one
// with the widget's; none for any other device (a printer, a recorded
// picture, a scaled screen, pixels of another format), which is then painted
// only through the painter.
std::optional<PixelsBelow> PixelsBelowPainter(QPainter& painter, const QRegion& region) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return std::nullopt;
  // Shared, its bits would be copied away from the painter's.
  if (!image->isDetached() || image->devicePixelRatio() != 1.0) return std::nullopt;
  const QTransform transform = painter.deviceTransform();
  if (transform.type() > QTransform::TxTranslate) return std::nullopt;
  const QPoint at(qRound(transform.dx()), qRound(transform.dy()));
  if (QPointF(at) != QPointF(transform.dx(), transform.dy())) return std::nullopt;
  // Only where the paint itself may land: the region asked for, inside the
  // device and the clips, so a window or a child over the view keeps its pixels.
  QRegion writable = region & image->rect().translated(-at);
  if (painter.hasClipping()) writable &= painter.clipRegion();
  const QRegion system = engine->systemClip();
  if (!system.isEmpty()) writable &= system.translated(-at);
  PixelsBelow below;
  below.bits = image->bits();
  below.stride = image->bytesPerLine();
  below.at = at;
  below.writable.assign(writable.begin(), writable.end());
  return below;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void TChildForm::BuildChangeMenus() {
  // Edit: after Paste, with the other writers of tiles.
  RevertSelection1 = new QAction(QStringLiteral("Επαναφορά επιλογής"), this);
  const QList<QAction*> editItems = Edit1->actions();
  Edit1->insertAction(editItems.value(editItems.indexOf(Paste1) + 1), RevertSelection1);
  connect(RevertSelection1, &QAction::triggered, this, [this] { RevertSelection1Click(); });

  // View: F3 stays the go-to's "Εύρεση ξανά"; F8 and Shift+F8 walk the changes.
  Window1->addSeparator();
  Changes1 = AddMenuItem(Window1, "Αλλαγές", QKeySequence(Qt::CTRL | Qt::Key_D));
  Changes1->setCheckable(true);
  NextChange1 = AddMenuItem(Window1, "Επόμενη αλλαγή", QKeySequence(Qt::Key_F8));
  PreviousChange1 = AddMenuItem(Window1, "Προηγούμενη αλλαγή", QKeySequence(Qt::SHIFT | Qt::Key_F8));
  connect(Changes1, &QAction::triggered, this, [this] { Changes1Click(); });
  connect(NextChange1, &QAction::triggered, this, [this] { NextChange1Click(); });
  connect(PreviousChange1, &QAction::triggered, this, [this] { PreviousChange1Click(); });
}

void TChildForm::TakeBytesAsTheFile() {
  Changes.Forget(RomSize);
  ChangeTile.reset();
  if (Changes1 && Changes1->isChecked()) {
    ShowChangeCount();
    update(BackBuffer.rect());  // every outline goes
  }
}

std::span<const uint8_t> TChildForm::FileBytes() const {
  if (Changes.Kept()) return Changes.Baseline();
  if (Changes.Lost()) return {};
  return Bytes();
}

void TChildForm::BytesAboutToChange() {
  if (!IsBlockView()) KnowFileHash();  // the journal names the file by it before its first record
  if (Changes.Kept() || Changes.Lost() || Changes.Keep(Bytes())) return;
  // The edit goes on: only what is reckoned from the file's bytes is lost, and said once.
  MessageBox(QStringLiteral("Πρόβλημα: δεν υπάρχει αρκετή μνήμη για να κρατηθούν τα bytes του αρχείου '%1' "
                            "όπως ήταν· ως την επόμενη αποθήκευση δεν φαίνονται οι αλλαγές, δεν γίνεται "
                            "επαναφορά επιλογής ούτε εξαγωγή διόρθωσης.")
                 .arg(Title()),
             QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
}


void TChildForm::ChangesWritten(int64_t begin, int64_t end) {
  Changes.Written(Bytes(), begin, end);
  // The outlines come with the page's repaint, when the bytes are on it.
  if (Changes1->isChecked()) ShowChangeCount();
}

bool TChildForm::CellChanged(int32_t col, int32_t row) const {
  const int64_t tile = CellOffset(col, row);
  return Changes.Differs(Bytes(), tile, tile + BytesPerTile);
}

void TChildForm::ShowChangeCount() {
  if (MainForm->ActiveMDIChild() != this && MainForm->ActiveMDIChild()) return;
  if (!Changes1->isChecked()) {
    MainForm->SetChangesPanel(QString());
    return;
  }
  const int64_t n = Changes.DifferingBytes();
  const QString count = GreekNumber(n);
  MainForm->SetChangesPanel(n == 1 ? QStringLiteral("1 byte διαφέρει")
                                   : QStringLiteral("%1 bytes διαφέρουν").arg(count));
}

void TChildForm::Changes1Click() {
  // Checked by the item itself; the outlines are drawn at each paint while it is.
  ShowChangeCount();
  update(BackBuffer.rect());
}

void TChildForm::PaintPictureWithChanges(QPainter& painter, const QRegion& region) {
  if (CellWidth <= 0 || CellHeight <= 0 || BytesPerTile <= 0 || Changes.DifferingBytes() == 0) {
    for (const QRect& r : region) painter.drawImage(r.topLeft(), BackBuffer, r);
    return;
  }
  const int ringCount = Zoom >= 3 ? 2 : 1;
  const int64_t visitedCell = VisitedTileOnPage() ? (*ChangeTile - Offset) / BytesPerTile : -1;
  const int width = BackBuffer.width();
  const std::optional<PixelsBelow> below = PixelsBelowPainter(painter, region);
  std::vector<int> changed;  // the changed columns of one row of cells
  std::vector<int> sides;
  RowOutlines outlines;
  // Row by row of cells, each straight from the back buffer, and the outlines
  // of a row with changes written over it while its pixels are in the cache:
  // a page full of outlines costs their own pixels, where a band composed
  // first would cost one more pass over the page, and the whole page drawn
  // before its outlines would find its first rows out of the cache.
  for (const QRect& r : region) {
    for (int row = r.top() / CellHeight; row <= r.bottom() / CellHeight && row < Rows; ++row) {
      const QRect band = r & QRect(0, row * CellHeight, width, CellHeight);
      changed.clear();
      for (int col = band.left() / CellWidth; col <= band.right() / CellWidth && col < Cols; ++col)
        if (CellChanged(col, row)) changed.push_back(col);
      if (changed.empty()) {
        painter.drawImage(band.topLeft(), BackBuffer, band);
        continue;
      }
      // One ring a pixel further in each; the tile visited last starts on
      // its cell's edge, over the grid.
      outlines.rings.clear();
      for (int col : changed) {
        const QRect cell(col * CellWidth, row * CellHeight, CellWidth, CellHeight);
        for (int inset = int64_t(row) * Cols + col == visitedCell ? 0 : 1; inset <= ringCount; ++inset)
          outlines.rings.push_back(cell.adjusted(inset, inset, -inset, -inset));
      }
      outlines.middleTop = row * CellHeight + ringCount + 1;
      outlines.middleBottom = row * CellHeight + CellHeight - 2 - ringCount;
      if (below) {
        // The picture as the painter draws it, then only the outlines' own
        // pixels, straight into the device where the paint may write.
        painter.drawImage(band.topLeft(), BackBuffer, band);
        for (const QRect& writable : below->writable)
          WriteOutlines(below->bits, below->stride, below->at, band & writable, outlines, sides);
        continue;
      }
      // A device whose pixels are out of reach: the band is composed first,
      // then drawn as an opaque copy.
      if (changesBand_.size() != QSize(width, CellHeight))
        changesBand_ = QImage(width, CellHeight, QImage::Format_RGB32);
      const QPoint inBand(0, -row * CellHeight);
      for (int y = band.top(); y <= band.bottom(); ++y)
        std::memcpy(changesBand_.scanLine(y + inBand.y()) + band.left() * 4,
                    BackBuffer.constScanLine(y) + band.left() * 4, size_t(band.width()) * sizeof(QRgb));
      WriteOutlines(changesBand_.bits(), changesBand_.bytesPerLine(), inBand, band, outlines, sides);
      painter.drawImage(band.topLeft(), changesBand_, band.translated(inBand));
    }
  }
}

bool TChildForm::VisitedTileOnPage() const {
  return ChangeTile && BytesPerTile > 0 && *ChangeTile >= Offset &&
         *ChangeTile < int64_t(Offset) + BytesPerPage && (*ChangeTile - Offset) % BytesPerTile == 0;
}

void TChildForm::NextChange1Click() { WalkChanges(true); }

void TChildForm::PreviousChange1Click() { WalkChanges(false); }

void TChildForm::WalkChanges(bool forward) {
  if (BytesPerTile <= 0) return;
  // From the tile visited last while it is on the page, else from the page's
  // start (forward) or end (back). Bytes before the scroll range's start are
  // on no page.
  const bool fromVisit = VisitedTileOnPage();
  const std::optional<int64_t> at =
      forward ? Changes.NextDifference(Bytes(), fromVisit ? *ChangeTile + BytesPerTile : Offset)
              : Changes.PreviousDifference(Bytes(), fromVisit ? *ChangeTile : int64_t(Offset) + BytesPerPage,
                                           Range().Min);
  if (at) {
    VisitChange(*at);
    return;
  }
  MainForm->ShowNote(Changes.DifferingBytes() == 0
                         ? QStringLiteral("Δεν υπάρχουν αλλαγές από το αρχείο όπως ανοίχτηκε ή αποθηκεύτηκε")
                     : forward ? QStringLiteral("Δεν υπάρχει άλλη αλλαγή μετά από αυτό το σημείο")
                               : QStringLiteral("Δεν υπάρχει άλλη αλλαγή πριν από αυτό το σημείο"));
}

void TChildForm::VisitChange(int64_t at) {
  const auto tileHolding = [this](int64_t byte) {
    return int64_t(Offset) + FloorDiv(byte - Offset, BytesPerTile) * BytesPerTile;
  };
  int64_t tile = tileHolding(at);
  if (tile < Offset || tile + BytesPerTile > int64_t(Offset) + BytesPerPage) {
    // Its row at the top of the page, as near as the scroll range lets it;
    // at either end of the range the tiles may start elsewhere.
    MoveTo(int64_t(Offset) + FloorDiv(tile - Offset, BytesPerRow) * BytesPerRow);
    tile = tileHolding(at);
  }
  ChangeTile = tile;
  const int64_t cell = (tile - Offset) / BytesPerTile;
  if (HoldsTile(tile, BytesPerTile)) {
    // The tile editor takes it, as it takes the view's current tile at an activation.
    CurrentTile = int32_t(tile);
    EditForm->LoadTile(this, int32_t(tile), TileFormat,
                       TilePixels{&TileBitmap, int32_t(cell % Cols), int32_t(cell / Cols)}, TileBitmap);
    EditForm->SpeedButton4->setEnabled(Undo.UndoCount > 0);
  }
  update(BackBuffer.rect());
}

void TChildForm::RevertSelection1Click() {
  if (!SelShown || BytesPerTile <= 0) return;
  const CellRect cells = CellsOnPage(Selection(), Cols, Rows);
  if (cells.Empty()) return;
  const std::vector<ByteRange> runs = BlockRuns(cells.Width(), cells.Height(), BytesPerTile,
                                                CellOffset(cells.Left, cells.Top), Cols, RomSize);
  bool differs = false;
  for (const ByteRange& r : runs) differs = differs || Changes.Differs(Bytes(), r.Begin, r.End);
  if (!differs) return;  // nothing to take back: the last undo stays as it was
  if (!Workspace->KeepBlockUndo(this, runs)) {
    MessageBox(QStringLiteral("Πρόβλημα: δεν υπάρχει αρκετή μνήμη για την αναίρεση της επαναφοράς· "
                              "τα πλακίδια έμειναν όπως ήταν"),
               QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
    return;
  }
  const std::span<const uint8_t> file = FileBytes();
  Modified = true;
  Workspace->Write(this, runs.front().Begin, runs.back().End, [&] {
    for (const ByteRange& r : runs)
      std::copy(file.begin() + r.Begin, file.begin() + r.End, RomData + r.Begin);
  });
}

}  // namespace vorbelle
