/*
 * Shows one row of the active view's palette as swatches and turns clicks, slider moves and typed
 * numbers into changes to that view's indexes, colours and row. RefreshPalette rebuilds the
 * controls from the target; an edit goes the other way, into the target's palette entry and then
 * through ApplyPalette into the colour tables. Sliders and boxes mirror each other, so BarsLive
 * and EditsLive silence their handlers while code fills them. Both start false and come on once
 * ShowForegroundChannels has run with a target; until then sliders and boxes edit nothing.
 */
#include "palette/pal_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "editor/edit_form.h"
#include "palette/palette_row.h"
#include "platform/tool_window.h"
#include "workspace/workspace.h"

namespace vorbelle {

TPalForm* PalForm = nullptr;

namespace {

// Red goes in the low byte and blue in the third: red 0x12, green 0x34, blue 0x56 gives 0x563412.
uint32_t ControlColour(const Bgr& c) {
  return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
}

QLabel* ChannelLabel(QWidget* parent, const char* text, int y) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  QFont bold = label->font();
  bold.setBold(true);
  bold.setPixelSize(13);
  label->setFont(bold);
  label->move(376, y);
  return label;
}

}  // namespace

TPalForm::TPalForm(QWidget* parent) : QWidget(parent, ToolWindowFlags()) {
  setWindowTitle(QStringLiteral("Παλέτα"));
  setFixedSize(431, 82);
  move(545, 560);  // below the arranger and the tile editor
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);

  BGShape = new TShape(this);
  BGShape->setGeometry(24, 32, 33, 33);
  FGShape = new TShape(this);  // drawn over BGShape
  FGShape->setGeometry(8, 16, 33, 33);
  for (int k = 0; k < 16; ++k) {
    auto* shape = new TShape(this, k);
    // Swatches are 17 wide but 16 apart, so neighbours overlap by one border column.
    // RefreshPalette replaces this layout to suit the depth.
    shape->setGeometry(72 + 16 * (k % 8), k < 8 ? 16 : 40, 17, 25);
    shape->OnMouseDown = [this](TShape* s, Qt::MouseButton b, unsigned shift, int x, int y) {
      Shape1MouseDown(s, b, shift, x, y);
    };
    Shapes[size_t(k)] = shape;
  }

  PalUpDown = new TUpDown(this);
  PalUpDown->setGeometry(208, 16, 16, 49);
  // One below row 0, so a down click there lands on -1 and PalUpDownClick can tell that it must
  // wrap.
  PalUpDown->Min = -1;
  PalUpDown->Position = 0;
  PalUpDown->OnClick = [this](TUDBtnType b) { PalUpDownClick(b); };

  QScrollBar** bars[] = {&RedBar, &GreenBar, &BlueBar};
  QLineEdit** edits[] = {&REdit, &GEdit, &BEdit};
  QFont courier(QStringLiteral("Courier"));
  courier.setStyleHint(QFont::TypeWriter);
  courier.setPixelSize(11);
  for (int i = 0; i < 3; ++i) {
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setGeometry(240, 8 + 24 * i, 128, 16);
    bar->setRange(0, 255);
    bar->setPageStep(16);
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] { RedBarChange(bar); });
    *bars[i] = bar;
    auto* edit = new QLineEdit(this);
    edit->setGeometry(392, 7 + 24 * i, 33, 21);
    edit->setMaxLength(3);
    edit->setFont(courier);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { REditChange(edit); });
    *edits[i] = edit;
  }
  Label1 = ChannelLabel(this, "R", 8);
  Label2 = ChannelLabel(this, "G", 32);
  Label3 = ChannelLabel(this, "B", 56);
  ColorDialog.FullOpen = true;
  // A double click is two clicks on one swatch of one window.
  connect(Workspace, &TWorkspace::ActiveViewChanged, this, [this] { LastClickShape = nullptr; });
}

TPaletteTarget* TPalForm::Target() const { return Workspace->ActiveView(); }

// Two to the power of the depth: 4 bits give 16, so row 3 starts at entry 48 in RowBase. It is 0
// without a target, so check for one before dividing by it.
int32_t TPalForm::RowSize() const {
  const TPaletteTarget* target = Target();
  return target ? 1 << target->PaletteBitsPerPixel() : 0;
}

int32_t TPalForm::RowBase() const {
  const TPaletteTarget* target = Target();
  return target ? RowSize() * target->PaletteRow : 0;
}

// Needs a target, since Target() is dereferenced unchecked. The reference points into the target's
// own palette, so assigning to it edits that palette: row 2 of 16 colours with FGIndex 5 is entry
// 37.
Bgr& TPalForm::ForegroundEntry() {
  TPaletteTarget& target = *Target();
  return target.Palette[size_t(RowBase() + target.FGIndex)];
}

void TPalForm::ShowForegroundChannels() {
  if (!Target()) return;
  // c refers to the palette entry itself. With BarsLive on, setting the red slider would run
  // RedBarChange, which writes all three slider values back, and stale green and blue would
  // replace c's before they are read.
  BarsLive = EditsLive = false;
  const Bgr& c = ForegroundEntry();
  RedBar->setValue(c.Red);
  GreenBar->setValue(c.Green);
  BlueBar->setValue(c.Blue);
  REdit->setText(QString::number(RedBar->value()));
  GEdit->setText(QString::number(GreenBar->value()));
  BEdit->setText(QString::number(BlueBar->value()));
  BarsLive = EditsLive = true;
}

void TPalForm::RefreshPalette() {
  TPaletteTarget* target = Target();
  if (!target) return;
  BarsLive = EditsLive = false;
  const int32_t bpp = target->PaletteBitsPerPixel();
  const int32_t rowSize = RowSize();
  // The row never leaves the palette, and the indexes never leave the row
  // (a shallower format keeps their low bits, as it does for pixels): what is
  // shown here is what the next stroke paints with.
  target->PaletteRow = std::clamp(target->PaletteRow, 0, 256 / rowSize - 1);
  // For example, index 13 becomes 1 in a row of 4 colours.
  target->FGIndex = uint8_t(target->FGIndex % rowSize);
  target->BGIndex = uint8_t(target->BGIndex % rowSize);
  // Taken only after the clamp above, since RowBase reads PaletteRow.
  const int32_t rowBase = RowBase();
  for (int i = 0; i < rowSize; ++i)
    Shapes[size_t(i)]->SetBrushColor(ControlColour(target->Palette[size_t(rowBase + i)]));
  FGShape->SetBrushColor(Shapes[target->FGIndex]->BrushColor());
  BGShape->SetBrushColor(Shapes[target->BGIndex]->BrushColor());
  ShowForegroundChannels();

  const int left = 72, top = 16;
  // At 1, 2 and 3 bits the swatches fill one line of 128 pixels (2 of 64, 4 of 32, 8 of 16); 4
  // bits take two lines of eight, each half as high.
  const int width = bpp == 1 ? 64 : bpp == 2 ? 32 : 16;
  const int height = bpp == 4 ? 25 : 50;
  for (int i = 0; i < 16; ++i) {
    TShape* shape = Shapes[size_t(i)];
    shape->setVisible(i < rowSize);
    if (i >= rowSize) continue;
    const int line = bpp == 4 ? i / 8 : 0;
    const int column = bpp == 4 ? i % 8 : i;
    shape->setGeometry(left + column * width, top + line * height, width, height);
  }

  PalUpDown->Position = target->PaletteRow;
  // The number of whole rows, one past the last row: 256 entries in rows of 16 give 16, a position
  // PalUpDownClick turns into 0.
  PalUpDown->Max = target->PaletteEntryCount() / rowSize;
  PalUpDown->setEnabled(true);
  ApplyPalette();
}

// The target's colour table is filled first, because PaletteApplied and the copy for the tile
// editor both come after the new colours are in it.
void TPalForm::ApplyPalette() {
  TPaletteTarget* target = Target();
  if (!target) return;
  TTileBitmap& colours = target->ColourTable();
  WriteRowIntoColourTable(colours, target->Palette, RowSize(), RowBase());
  target->PaletteApplied();
  if (EditForm->HasTile) {
    CopyColours(EditForm->TileBitmap, colours, RowSize());
    EditForm->FormPaint();
  }
}

void TPalForm::Shape1MouseDown(TShape* sender, Qt::MouseButton button, unsigned, int, int) {
  TPaletteTarget* target = Target();
  if (!target) return;
  if (button != Qt::LeftButton) {
    target->BGIndex = uint8_t(sender->Tag);
    BGShape->SetBrushColor(sender->BrushColor());
    return;
  }
  DoubleClickTime = GetDoubleClickTime();
  ClickTick = GetTickCount();
  // Unsigned subtraction keeps the interval right when the tick count wraps past zero. A late
  // click, or one on another swatch, only selects; a second in time on the same swatch opens the
  // dialog.
  if (ClickTick - LastClickTick > DoubleClickTime || sender != LastClickShape) {
    target->FGIndex = uint8_t(sender->Tag);
    FGShape->SetBrushColor(sender->BrushColor());
  } else {
    ColorDialog.Color = sender->BrushColor();
    // If another view is active once the dialog closes, the chosen colour is dropped instead of
    // landing in that view's palette.
    if (ColorDialog.Execute() && Target() == target) {
      const uint32_t colour = ColorDialog.Color & 0xFFFFFF;
      sender->SetBrushColor(colour);
      FGShape->SetBrushColor(colour);
      ForegroundEntry() = Bgr{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
      target->PaletteEdited();
      ApplyPalette();
    }
  }
  ShowForegroundChannels();
  LastClickShape = sender;
  LastClickTick = ClickTick;
}

// The entry is rebuilt from all three sliders, so it does not matter which one moved. EditsLive is
// off while the boxes are filled, or each setText would come back through REditChange.
void TPalForm::RedBarChange(QScrollBar*) {
  TPaletteTarget* target = Target();
  if (!BarsLive || !target) return;
  EditsLive = false;
  REdit->setText(QString::number(RedBar->value()));
  GEdit->setText(QString::number(GreenBar->value()));
  BEdit->setText(QString::number(BlueBar->value()));
  EditsLive = true;
  ForegroundEntry() =
      Bgr{uint8_t(BlueBar->value()), uint8_t(GreenBar->value()), uint8_t(RedBar->value())};
  const uint32_t colour = ControlColour(ForegroundEntry());
  FGShape->SetBrushColor(colour);
  Shapes[target->FGIndex]->SetBrushColor(colour);
  target->PaletteEdited();
  ApplyPalette();
}

QScrollBar* TPalForm::BarOf(QLineEdit* edit) const {
  return edit == REdit ? RedBar : edit == GEdit ? GreenBar : BlueBar;
}

void TPalForm::REditChange(QLineEdit* sender) {
  if (!EditsLive) return;
  if (sender->text().isEmpty()) {
    sender->setText(QStringLiteral("0"));  // runs this handler again, for "0"
    return;
  }
  bool ok = false;
  int value = sender->text().toInt(&ok);
  QScrollBar* bar = BarOf(sender);
  if (!ok || value < 0) {
    // Pasted text that is no number: the colour stays, the box shows it again.
    EditsLive = false;
    sender->setText(QString::number(bar->value()));
    EditsLive = true;
    return;
  }
  // Three characters allow numbers up to 999, more than a channel holds.
  if (value >= 256) {
    EditsLive = false;
    sender->setText(QStringLiteral("255"));
    EditsLive = true;
    value = 255;
  }
  bar->setValue(value);
  // setValue signals only when the value changes, so this call covers a slider that already holds
  // it: 007 typed for 7 is shown as 7 again.
  RedBarChange(bar);
}

// Character 8 is backspace, which must pass or nothing could be erased with it.
bool TPalForm::REditKeyPress(QChar key) {
  return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(8);
}

bool TPalForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == REdit || watched == GEdit || watched == BEdit)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Delete and the focus keys type no character, whatever text they carry.
    const bool typesCharacter = key->key() != Qt::Key_Delete && key->key() != Qt::Key_Tab &&
                                key->key() != Qt::Key_Backtab;
    const QString text = key->text();
    // Returning true stops the key before the box sees it; keys without text, such as the arrows,
    // go on.
    if (typesCharacter && !text.isEmpty() && !REditKeyPress(text.front())) return true;  // discarded
  }
  return QWidget::eventFilter(watched, event);
}

// TUpDown has already moved Position when this runs. With 16 rows, up from 15 arrives as 16 and
// becomes 0, and down from 0 arrives as -1 and becomes 15.
void TPalForm::PalUpDownClick(TUDBtnType button) {
  TPaletteTarget* target = Target();
  if (!target || target->StepOwnPaletteRow(button == btNext)) return;
  if (PalUpDown->Max <= 0) {
    PalUpDown->Position = 0;  // fewer entries than one row: row 0 only
  } else if (PalUpDown->Position == PalUpDown->Min) {
    PalUpDown->Position = PalUpDown->Max - 1;
  } else if (PalUpDown->Position == PalUpDown->Max) {
    PalUpDown->Position = 0;
  }
  target->PaletteRow = PalUpDown->Position;
  RefreshPalette();
}

}  // namespace vorbelle
