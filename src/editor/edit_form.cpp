/*
 * Holds one 8 x 8 tile as pixel indexes in TileBitmap and edits it there, apart from the image it
 * came from. LoadTile binds a view and an offset and fills the pixels; strokes and transforms
 * change them, and CommitTile saves the old bytes for undo before it encodes the new ones through
 * Workspace. Undo and redo go the other way: they restore bytes in the image, and the change
 * Workspace announces makes the editor decode its tile again. Workspace must exist before the form
 * is constructed, since the constructor connects to it.
 */
#include "editor/edit_form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "codec/decode.h"
#include "codec/encode.h"
#include "platform/stretch_dib.h"
#include "platform/tool_glyphs.h"
#include "platform/tool_window.h"
#include "workspace/workspace.h"

namespace vorbelle {

TEditForm* EditForm = nullptr;

namespace {
constexpr int kTileArea = 128;  // 8 pixels x 16
// Screen pixels per tile pixel: 128 / 8 = 16, so x = 127 still falls in column 127 / 16 = 7.
constexpr int kPixelSize = 16;
}  // namespace

TEditForm::TEditForm(QWidget* parent) : QWidget(parent, ToolWindowFlags()) {
  setWindowTitle(QStringLiteral("Επεξεργασία πλακιδίων"));
  // The 128 pixel tile area plus the 80 pixel panel to its right.
  setFixedSize(208, 128);
  setCursor(Qt::CrossCursor);
  // Qt need not erase the background: paintEvent covers the tile area and the panel fills its own.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  move(545, 381);

  ToolPanel = new QWidget(this);
  ToolPanel->setGeometry(kTileArea, 0, 80, 128);
  ToolPanel->setAutoFillBackground(true);
  QPalette workspace = ToolPanel->palette();
  workspace.setColor(QPalette::Window, QColor(128, 128, 128));  // application workspace grey
  ToolPanel->setPalette(workspace);
  ToolPanel->setCursor(Qt::ArrowCursor);
  // Presses on the panel are the panel's: they never reach the tile area.
  ToolPanel->setAttribute(Qt::WA_NoMousePropagation);

  // Each row names the member that receives the button, so the loop below can create it and store
  // it there.
  struct ButtonDesign {
    QToolButton** button;
    int x, y;
    const char* hint;
    ToolGlyph glyph;
    void (TEditForm::*click)();
  };
  const ButtonDesign buttons[] = {
      {&SpeedButton1, 0, 0, "Αντιμετάθεση", ToolGlyph::Mirror, &TEditForm::SpeedButton1Click},
      {&SpeedButton2, 40, 0, "Αναστροφή", ToolGlyph::Flip, &TEditForm::SpeedButton2Click},
      {&SpeedButton3, 0, 37, "Στροφή 90 μοιρών ", ToolGlyph::Rotate, &TEditForm::SpeedButton3Click},
      {&SpeedButton4, 40, 37, "Αναίρεση", ToolGlyph::Undo, &TEditForm::SpeedButton4Click},
      // Below the undo button, the one free place of the panel.
      {&SpeedButton5, 40, 74, "Επανάληψη", ToolGlyph::Redo, &TEditForm::SpeedButton5Click},
  };
  for (const ButtonDesign& design : buttons) {
    auto* b = new QToolButton(ToolPanel);
    b->setGeometry(design.x, design.y, 41, 39);
    b->setToolTip(QString::fromUtf8(design.hint));
    b->setIcon(ToolIcon(design.glyph));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(false);
    // Keyboard focus stays on the form, so Shift with an arrow still reaches keyPressEvent after a
    // button was clicked.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, design.click);
    *design.button = b;
  }
  // Nothing can be undone or redone yet; this has to follow the loop, which sets the button
  // pointers.
  SpeedButton4->setEnabled(false);
  SpeedButton5->setEnabled(false);
  // While the editor is the active window.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this), &QShortcut::activated, this,
          &TEditForm::SpeedButton5Click);

  // A single cell of 8 x 8, which is why Transform can treat Bits as 64 pixels in rows of eight.
  TileBitmap.TileWidth = TileBitmap.TileHeight = 8;
  TileBitmap.ColCount = TileBitmap.RowCount = 1;
  CreateTileDib(TileBitmap);
  TileBitmap.DecodeCols = TileBitmap.DecodeRows = 1;
  TileBitmap.EncodeCols = TileBitmap.EncodeRows = 1;
  picture_ = QImage(kTileArea, kTileArea, QImage::Format_RGB32);
  picture_.fill(Qt::black);

  connect(Workspace, &TWorkspace::TileBytesChanged, this, &TEditForm::TileBytesChanged);
  connect(Workspace, &TWorkspace::ViewClosing, this, &TEditForm::ForgetView);
}

// --- binding ---

uint8_t* TEditForm::TileBytes() const { return OwnerView->RomData + TileOffset; }

// Needs a bound tile: the address is worked out from OwnerView and TileOffset at each call.
void TEditForm::DecodeBoundTile() {
  SetDecodeFormat(TileBitmap, TileFormat);
  DecodeTiles(TileBytes(), TileBitmap);
}

void TEditForm::LoadTile(TOpenImage* view, int32_t offset, TTileFormat format,
                         TilePixels pixels, const TTileBitmap& colours) {
  // The binding is set before the pixels, because DecodeBoundTile reads the view, offset and
  // format from these fields.
  OwnerView = view;
  HasTile = true;
  TileOffset = offset;
  TileFormat = format;
  BitsPerPixel = FormatInfo(format).BitsPerPixel;
  BytesPerTile = FormatInfo(format).BytesPerTile;
  if (pixels.Source)
    CopyCell(TileBitmap, 0, 0, *pixels.Source, pixels.Col, pixels.Row);
  else
    DecodeBoundTile();
  CopyColours(TileBitmap, colours);
  ShowRedo();
  FormPaint();
}

void TEditForm::ShowRedo() { SpeedButton5->setEnabled(OwnerView && OwnerView->Redo.UndoCount > 0); }

// With a null view both buttons go grey; with a view its undo and redo entries stay usable
// although no tile is bound.
void TEditForm::ClearTile(TOpenImage* view) {
  HasTile = false;
  OwnerView = view;
  FillCell(TileBitmap, 0, 0, 0);
  SpeedButton4->setEnabled(view && view->Undo.UndoCount > 0);
  ShowRedo();
  FormPaint();
}

void TEditForm::TileBytesChanged(TOpenImage* view, int64_t begin, int64_t end) {
  // During the editor's own commit the pixels are already the newest, so decoding them again is
  // skipped.
  if (committing_ || !HasTile || OwnerView != view) return;
  // Both ranges are half open. A tile of 32 bytes at 0x40 ends at 0x60: a change from 0x60 on
  // leaves it alone, one of 0x5F..0x60 touches its last byte.
  if (TileOffset + int64_t(BytesPerTile) <= begin || TileOffset >= end) return;
  DecodeBoundTile();
  FormPaint();
}

// Drops the pointer to a closing view, so that no later commit or undo goes through it.
void TEditForm::ForgetView(TOpenImage* view) {
  if (OwnerView == view) ClearTile(nullptr);
}

// The indexes come from the active view, which need not be the one that owns the tile; 1 and 0
// stand in when there is none.
uint8_t TEditForm::FGIndex() const {
  const TPaletteTarget* served = Workspace->ActiveView();
  return served ? served->FGIndex : 1;
}

uint8_t TEditForm::BGIndex() const {
  const TPaletteTarget* served = Workspace->ActiveView();
  return served ? served->BGIndex : 0;
}

void TEditForm::CommitTile() {
  if (!HasTile || !OwnerView || !OwnerView->HoldsTile(TileOffset, BytesPerTile)) return;
  uint8_t* tile = TileBytes();
  TTileUndoEntry entry;
  std::memcpy(entry.Bytes.data(), tile, size_t(BytesPerTile));
  entry.Format = TileFormat;
  entry.BitsPerPixel = BitsPerPixel;
  entry.Offset = TileOffset;
  entry.Length = BytesPerTile;
  // The entry must be filled from the image before Write below replaces those bytes.
  OwnerView->Undo.Push(entry);
  OwnerView->Redo = TTileUndoStack{};  // a new commit: what was undone stays undone
  SpeedButton4->setEnabled(true);
  ShowRedo();

  SetEncodeFormat(TileBitmap, TileFormat);
  // The view's page and the arranger's cells hear of it; the editor already
  // shows these pixels.
  OwnerView->Modified = true;
  // The flag covers only what is announced before Write returns; TileBytesChanged would take a
  // later announcement for a foreign change.
  committing_ = true;
  Workspace->Write(OwnerView, TileOffset, TileOffset + BytesPerTile, [&] { EncodeTiles(TileBitmap, tile); });
  committing_ = false;
}

namespace {

// The entry that puts back the bytes e is about to replace.
TTileUndoEntry Reverse(const TOpenImage& view, const TTileUndoEntry& e) {
  // Starts as a copy, so format, offset and length carry over; if the view does not hold that
  // range, the copied bytes stay as well.
  TTileUndoEntry back = e;
  if (view.HoldsTile(e.Offset, e.Length))
    std::memcpy(back.Bytes.data(), view.RomData + e.Offset, size_t(e.Length));
  return back;
}

}  // namespace

void TEditForm::SpeedButton4Click() {
  if (OwnerView) Replay(OwnerView->Undo, OwnerView->Redo);
}

void TEditForm::SpeedButton5Click() {
  if (OwnerView) Replay(OwnerView->Redo, OwnerView->Undo);
}

// Say a commit turned bytes A into B, so Undo holds A. Undoing pushes B on Redo, writes A to the
// image and pops A from Undo; redoing runs the same steps with the stacks exchanged. Callers make
// sure that OwnerView is set.
void TEditForm::Replay(TTileUndoStack& from, TTileUndoStack& to) {
  if (from.UndoCount == 0) return;
  const TTileUndoEntry e = from.UndoStack[0];
  // The bytes it replaces go on the other stack: an undo can be redone, a
  // redo undone again; the other entries stay where they are.
  to.Push(Reverse(*OwnerView, e));
  // Announced: the view's page, the arranger's cells and, when the restored
  // bytes are its tile's, the editor itself show them.
  Workspace->RestoreBytes(OwnerView, e.Offset, {e.Bytes.data(), size_t(e.Length)});
  from.Pop();
  SpeedButton4->setEnabled(OwnerView->Undo.UndoCount > 0);
  ShowRedo();
  FormPaint();
}

// --- painting ---

void TEditForm::FormPaint() {
  // Enlarges the pixels into picture_ at once, so Picture() is current before Qt gets round to the
  // paint event that update asks for.
  StretchDIBits(picture_, QRect(0, 0, width() - 80, height()), TileBitmap, QRect(0, 0, 8, 8));
  update(0, 0, kTileArea, kTileArea);
}

void TEditForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

// Changes only the editor's pixels, not the image. Callers keep x and y in 0..127: x = 37 gives
// column 2, x = 100 column 6.
void TEditForm::PaintAt(int x, int y) {
  // Any button other than the left one paints the background colour.
  const uint8_t colour = PaintButton == Qt::LeftButton ? FGIndex() : BGIndex();
  SetPixel(TileBitmap, x / kPixelSize, y / kPixelSize, colour);
  FormPaint();
}

void TEditForm::FormMouseDown(Qt::MouseButton button, TShiftState, int x, int y) {
  if (!HasTile) return;
  // A press outside the tile area starts no stroke, so the moves after it paint nothing.
  if (x < 0 || y < 0 || x >= kTileArea || y >= kTileArea) return;
  PaintButton = button;
  Painting = true;
  PaintAt(x, y);
}

void TEditForm::FormMouseMove(TShiftState, int x, int y) {
  if (!HasTile || !Painting) return;
  // A stroke dragged out of the area goes on along its edge: x = -5 becomes 0 and paints column 0,
  // x = 200 becomes 127 and paints column 7.
  PaintAt(std::clamp(x, 0, kTileArea - 1), std::clamp(y, 0, kTileArea - 1));
}

void TEditForm::FormMouseUp(Qt::MouseButton, TShiftState, int, int) {
  // Every release commits (CommitTile does nothing without a tile): a click
  // is one undo step, and so is each button let go in a stroke that used two.
  Painting = false;
  CommitTile();
}

// --- tools ---

template <typename Map>
void TEditForm::Transform(Map sourceOf) {
  if (!HasTile) return;
  // The mapping reads from this copy, since writing in place would overwrite pixels that are still
  // to be read.
  uint8_t old[8][8];
  std::memcpy(old, TileBitmap.Bits, 64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The mapping runs backwards: given a target pixel, it names the one to fetch, so every
      // target is filled exactly once.
      const auto [sx, sy] = sourceOf(x, y);
      TileBitmap.Bits[y * 8 + x] = old[sy][sx];
    }
  FormPaint();
  CommitTile();
}

struct XY {
  int x, y;
};

void TEditForm::SpeedButton1Click() { Transform([](int x, int y) { return XY{7 - x, y}; }); }
void TEditForm::SpeedButton2Click() { Transform([](int x, int y) { return XY{x, 7 - y}; }); }
// A clockwise quarter turn: target (7, 0) takes (0, 0), so the top left pixel lands at the top
// right.
void TEditForm::SpeedButton3Click() { Transform([](int x, int y) { return XY{y, 7 - x}; }); }

void TEditForm::FormKeyDown(int key, TShiftState shift) {
  if (!(shift & ssShift)) return;
  switch (key) {
    // Rolling left, column 0 takes column 1 and column 7 takes 8 % 8 = 0, so what leaves one side
    // returns at the other.
    case VK_LEFT: Transform([](int x, int y) { return XY{(x + 1) % 8, y}; }); break;
    // Adding 7 steps back by one without a negative operand: 0 gives 7, while -1 % 8 would be -1
    // in C++.
    case VK_RIGHT: Transform([](int x, int y) { return XY{(x + 7) % 8, y}; }); break;
    case VK_UP: Transform([](int x, int y) { return XY{x, (y + 1) % 8}; }); break;
    case VK_DOWN: Transform([](int x, int y) { return XY{x, (y + 7) % 8}; }); break;
    default: break;
  }
}

// --- events ---

void TEditForm::mousePressEvent(QMouseEvent* event) {
  // Positions are relative to the form, and the tile area starts at its top left corner, so they
  // need no offset.
  const QPoint p = event->position().toPoint();
  FormMouseDown(event->button(), ShiftState(*event), p.x(),
                p.y());
}

void TEditForm::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseMove(ShiftState(*event), p.x(), p.y());
}

// Qt sends the release to the widget that took the press, so a stroke that ends outside the window
// is still committed.
void TEditForm::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  FormMouseUp(event->button(), ShiftState(*event), p.x(),
              p.y());
}

void TEditForm::keyPressEvent(QKeyEvent* event) { FormKeyDown(VirtualKey(*event), ShiftState(*event)); }

void TEditForm::closeEvent(QCloseEvent* event) {
  // Other windows keep loading tiles into the editor: closing only hides it.
  event->accept();
}

}  // namespace vorbelle
