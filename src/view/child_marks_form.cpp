// What differs from the file as last opened or saved: the outlines over the
// changed tiles and their count in the status bar, the visits from one
// changed tile to the next, and the revert of a selection to the file's bytes.

#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <array>
#include <cstring>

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
  const bool none = CellWidth <= 0 || CellHeight <= 0 || BytesPerTile <= 0 || Changes.DifferingBytes() == 0;
  const int ringCount = Zoom >= 3 ? 2 : 1;
  const int64_t visitedCell = VisitedTileOnPage() ? (*ChangeTile - Offset) / BytesPerTile : -1;
  const int width = BackBuffer.width();
  const std::array<QRgb, 4096>& colours = MarkColours();
  std::vector<int> changed;  // the changed columns of one row of cells
  std::vector<QRect> rings;
  std::vector<int> sides;
  for (const QRect& r : region) {
    if (none) {
      painter.drawImage(r.topLeft(), BackBuffer, r);
      continue;
    }
    // Row by row of cells: a row without a change straight from the back
    // buffer; one with changes composed in a band of its own first, where
    // its outlines are written pixel by pixel: a page full of outlines costs
    // one more pass over its pixels in the cache, where as many drawing calls,
    // or a blend over a window that keeps an alpha channel, cost several.
    for (int row = r.top() / CellHeight; row <= r.bottom() / CellHeight && row < Rows; ++row) {
      const QRect band = r & QRect(0, row * CellHeight, width, CellHeight);
      changed.clear();
      for (int col = band.left() / CellWidth; col <= band.right() / CellWidth && col < Cols; ++col)
        if (CellChanged(col, row)) changed.push_back(col);
      if (changed.empty()) {
        painter.drawImage(band.topLeft(), BackBuffer, band);
        continue;
      }
      if (changesBand_.size() != QSize(width, CellHeight))
        changesBand_ = QImage(width, CellHeight, QImage::Format_RGB32);
      // The outlines of the row's changed cells, one ring a pixel further in
      // each; the tile visited last starts on its cell's edge, over the grid.
      rings.clear();
      for (int col : changed) {
        const QRect cell(col * CellWidth, row * CellHeight, CellWidth, CellHeight);
        for (int inset = int64_t(row) * Cols + col == visitedCell ? 0 : 1; inset <= ringCount; ++inset)
          rings.push_back(cell.adjusted(inset, inset, -inset, -inset));
      }
      // Between the rings' top and bottom lines every line holds the same
      // pixels of their sides, in one colour.
      sides.clear();
      for (const QRect& ring : rings)
        for (int x : {ring.left(), ring.right()})
          if (x >= band.left() && x <= band.right()) sides.push_back(x);
      const int middleTop = row * CellHeight + ringCount + 1;
      const int middleBottom = row * CellHeight + CellHeight - 2 - ringCount;
      // Line by line, each written whole while it is at hand: the band's copy
      // of the picture, then the outlines' pixels on it.
      const qsizetype stride = changesBand_.bytesPerLine();
      uchar* line = changesBand_.bits() + qsizetype(band.top() - row * CellHeight) * stride;
      for (int y = band.top(); y <= band.bottom(); ++y, line += stride) {
        QRgb* pixels = reinterpret_cast<QRgb*>(line);
        std::memcpy(pixels + band.left(), BackBuffer.constScanLine(y) + band.left() * 4,
                    size_t(band.width()) * sizeof(QRgb));
        const QRgb side = colours[size_t(y) % colours.size()];
        if (y >= middleTop && y <= middleBottom) {
          for (int x : sides) pixels[x] = side;
          continue;
        }
        for (const QRect& ring : rings) {
          if (y < ring.top() || y > ring.bottom()) continue;
          if (y == ring.top() || y == ring.bottom()) {
            const int l = std::max(ring.left(), band.left()), rt = std::min(ring.right(), band.right());
            if (l <= rt && rt < int(colours.size()))
              std::memcpy(pixels + l, colours.data() + l, size_t(rt - l + 1) * sizeof(QRgb));
            continue;
          }
          if (ring.left() >= band.left() && ring.left() <= band.right()) pixels[ring.left()] = side;
          if (ring.right() >= band.left() && ring.right() <= band.right()) pixels[ring.right()] = side;
        }
      }
      // An opaque copy: no blend, whatever the window's own pixels are.
      painter.drawImage(band.topLeft(), changesBand_, band.translated(0, -row * CellHeight));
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
