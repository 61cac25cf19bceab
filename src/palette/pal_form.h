#pragma once
// TPalForm: the palette tool window. It shows one row of the palette of the
// window it serves (the workspace's ActiveView), picks that window's
// foreground and background indexes, edits its foreground colour and steps
// its row. It keeps no copy of them: every read and write goes to the target.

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

class TPaletteTarget;

class TPalForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPalForm(QWidget* parent = nullptr);

  // --- the window's own state ---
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

  // The window served, or nullptr while no image is open.
  TPaletteTarget* Target() const;
  // Swatches per row (2 ^ the target's depth) and the palette index of the
  // row's first entry.
  int32_t RowSize() const;
  int32_t RowBase() const;

  void RefreshPalette();
  void ApplyPalette();
  void Shape1MouseDown(TShape* sender, Qt::MouseButton button, unsigned shift, int x, int y);
  void RedBarChange(QScrollBar* sender);
  void REditChange(QLineEdit* sender);
  // Whether a typed character may go into an edit box.
  static bool REditKeyPress(QChar key);
  void PalUpDownClick(TUDBtnType button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowForegroundChannels();
  Bgr& ForegroundEntry();
  QScrollBar* BarOf(QLineEdit* edit) const;
};

extern TPalForm* PalForm;

}  // namespace vorbelle
