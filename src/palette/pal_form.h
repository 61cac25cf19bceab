#pragma once
// TPalForm: the palette tool window. It shows one row of the active window's
// palette, picks the foreground and background indexes, edits the
// foreground colour and steps the row.

#include <QWidget>
#include <array>

#include "codec/tile_bitmap.h"
#include "palette/colour.h"
#include "palette/shape_widget.h"
#include "palette/updown_widget.h"
#include "platform/platform.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace vorbelle {

class TPalForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPalForm(QWidget* parent = nullptr);

  // --- working state ---
  TTileBitmap* TargetBitmap = nullptr;
  TPalette* TargetPalette = nullptr;
  uint8_t FGIndex = 0;
  uint8_t BGIndex = 0;
  int32_t BitsPerPixel = 0;
  int32_t RowSize = 0;
  int32_t Row = 0;
  int32_t RowBase = 0;
  int32_t EntryCount = 0;
  TShape* LastClickShape = nullptr;
  uint32_t LastClickTick = 0;
  uint32_t ClickTick = 0;
  uint32_t DoubleClickTime = 0;
  bool BarsLive = false;
  bool EditsLive = false;

  // --- controls ---
  TShape* FGShape = nullptr;
  TShape* BGShape = nullptr;
  std::array<TShape*, 16> Shapes{};  // Shape1..Shape16, Tag 0..15
  TUpDown* PalUpDown = nullptr;
  QScrollBar* RedBar = nullptr;
  QScrollBar* GreenBar = nullptr;
  QScrollBar* BlueBar = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* REdit = nullptr;
  QLineEdit* GEdit = nullptr;
  QLineEdit* BEdit = nullptr;
  TColorDialog ColorDialog;

  // Takes the active window's bitmap, palette, indexes, depth, row and count.
  void HandIn(TTileBitmap* bitmap, TPalette* palette, uint8_t fg, uint8_t bg, int32_t bpp,
              int32_t row, int32_t entryCount);
  // Forgets the target (no image open).
  void Detach();

  void RefreshPalette();
  void ApplyPalette();
  void Shape1MouseDown(TShape* sender, Qt::MouseButton button, unsigned shift, int x, int y);
  void RedBarChange(QScrollBar* sender);
  void REditChange(QLineEdit* sender);
  // Whether a typed character may go into an edit box.
  static bool REditKeyPress(QChar key);
  void PalUpDownClick(TUDBtnType button);
  // Gives the indexes and the row back to the active window. It runs when the
  // palette window loses activation and, before that, whenever another window
  // of ours is activated or pressed on before its activation; a second run
  // gives back the same values.
  void HandBack();
  void FormDeactivate();

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowForegroundChannels();
  // Gives the foreground and background indexes back to the active window.
  void HandBackIndexes();
  void MarkPaletteModified();
  Bgr& ForegroundEntry();
  QScrollBar* BarOf(QLineEdit* edit) const;
};

extern TPalForm* PalForm;

}  // namespace vorbelle
