#include "palette/pal_form.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "shell/main_form.h"
#include "shell/tool_window_ui.h"
#include "view/child_form.h"

namespace vorbelle {

TPalForm* PalForm = nullptr;

namespace {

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

// Hands the palette window's choice back before another window of ours can
// take it, whatever order the window system tells of the change in: Qt
// activates the new window before it deactivates the old one, so the palette
// window's deactivation may come too late; on X11 without a window manager a
// click even reaches a window before the activation it causes.
class HandBackFirst : public QObject {
 public:
  explicit HandBackFirst(TPalForm* palette) : QObject(palette), palette_(palette) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::WindowActivate:  // reaches a window before its ActivationChange
        if (widget->isWindow() && widget != palette_) palette_->HandBack();
        break;
      case QEvent::MouseButtonPress:
        if (widget->window() != palette_ && !widget->window()->isActiveWindow())
          palette_->HandBack();
        break;
      default: break;
    }
    return false;
  }

 private:
  TPalForm* palette_;
};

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
    shape->setGeometry(72 + 16 * (k % 8), k < 8 ? 16 : 40, 17, 25);
    shape->OnMouseDown = [this](TShape* s, Qt::MouseButton b, unsigned shift, int x, int y) {
      Shape1MouseDown(s, b, shift, x, y);
    };
    Shapes[size_t(k)] = shape;
  }

  PalUpDown = new TUpDown(this);
  PalUpDown->setGeometry(208, 16, 16, 49);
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
  qApp->installEventFilter(new HandBackFirst(this));
}

void TPalForm::HandIn(TTileBitmap* bitmap, TPalette* palette, uint8_t fg, uint8_t bg,
                      int32_t bpp, int32_t row, int32_t entryCount) {
  TargetBitmap = bitmap;
  TargetPalette = palette;
  FGIndex = fg;
  BGIndex = bg;
  BitsPerPixel = bpp;
  Row = row;
  EntryCount = entryCount;
}

void TPalForm::Detach() {
  TargetBitmap = nullptr;
  TargetPalette = nullptr;
  LastClickShape = nullptr;
}

Bgr& TPalForm::ForegroundEntry() { return (*TargetPalette)[size_t(RowBase + FGIndex)]; }

void TPalForm::ShowForegroundChannels() {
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
  if (!TargetPalette || !TargetBitmap) return;
  BarsLive = EditsLive = false;
  RowSize = 1 << BitsPerPixel;
  // The row never leaves the palette, and the indexes never leave the row
  // (a shallower format keeps their low bits, as it does for pixels).
  Row = std::clamp(Row, 0, 256 / RowSize - 1);
  RowBase = RowSize * Row;
  if (FGIndex >= RowSize || BGIndex >= RowSize) {
    FGIndex = uint8_t(FGIndex % RowSize);
    BGIndex = uint8_t(BGIndex % RowSize);
    // What is shown here is what the next stroke paints with: the active
    // window and the tile editor take the reduced indexes at once.
    HandBackIndexes();
    EditForm->FGIndex = FGIndex;
    EditForm->BGIndex = BGIndex;
  }
  for (int i = 0; i < RowSize; ++i)
    Shapes[size_t(i)]->SetBrushColor(ControlColour((*TargetPalette)[size_t(RowBase + i)]));
  FGShape->SetBrushColor(Shapes[FGIndex]->BrushColor());
  BGShape->SetBrushColor(Shapes[BGIndex]->BrushColor());
  ShowForegroundChannels();

  const int left = 72, top = 16;
  const int width = BitsPerPixel == 1 ? 64 : BitsPerPixel == 2 ? 32 : 16;
  const int height = BitsPerPixel == 4 ? 25 : 50;
  for (int i = 0; i < 16; ++i) {
    TShape* shape = Shapes[size_t(i)];
    shape->setVisible(i < RowSize);
    if (i >= RowSize) continue;
    const int line = BitsPerPixel == 4 ? i / 8 : 0;
    const int column = BitsPerPixel == 4 ? i % 8 : i;
    shape->setGeometry(left + column * width, top + line * height, width, height);
  }

  PalUpDown->Position = Row;
  PalUpDown->Max = EntryCount / RowSize;
  PalUpDown->setEnabled(true);
  ApplyPalette();
}

void TPalForm::ApplyPalette() {
  if (!TargetPalette || !TargetBitmap) return;
  for (int i = 0; i < RowSize; ++i) {
    const Bgr& c = (*TargetPalette)[size_t(RowBase + i)];
    TargetBitmap->Info.bmiColors[size_t(i)] = RgbQuad{c.Blue, c.Green, c.Red, 0};
  }
  QWidget* active = MainForm->ActiveView;
  if (active == ClipForm) {
    TargetBitmap->Info.bmiColors[16] = RgbQuad{64, 64, 64, 0};  // empty cells
    ClipForm->FormPaint();
  } else if (auto* view = qobject_cast<TChildForm*>(active)) {
    view->FormPaint();
  }
  if (EditForm->HasTile) {
    CopyColours(EditForm->TileBitmap, *TargetBitmap, RowSize);
    EditForm->FormPaint();
  }
}

void TPalForm::MarkPaletteModified() {
  if (auto* view = qobject_cast<TChildForm*>(MainForm->ActiveView)) view->PaletteModified = true;
}

void TPalForm::Shape1MouseDown(TShape* sender, Qt::MouseButton button, unsigned, int, int) {
  if (!TargetPalette || !MainForm->ActiveView) return;
  if (button != Qt::LeftButton) {
    BGIndex = uint8_t(sender->Tag);
    BGShape->SetBrushColor(sender->BrushColor());
    return;
  }
  DoubleClickTime = GetDoubleClickTime();
  ClickTick = GetTickCount();
  if (ClickTick - LastClickTick > DoubleClickTime || sender != LastClickShape) {
    FGIndex = uint8_t(sender->Tag);
    FGShape->SetBrushColor(sender->BrushColor());
  } else {
    ColorDialog.Color = sender->BrushColor();
    if (ColorDialog.Execute()) {
      const uint32_t colour = ColorDialog.Color & 0xFFFFFF;
      sender->SetBrushColor(colour);
      FGShape->SetBrushColor(colour);
      ForegroundEntry() = Bgr{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
      MarkPaletteModified();
      ApplyPalette();
    }
  }
  ShowForegroundChannels();
  LastClickShape = sender;
  LastClickTick = ClickTick;
}

void TPalForm::RedBarChange(QScrollBar*) {
  if (!BarsLive || !TargetPalette || !MainForm->ActiveView) return;
  EditsLive = false;
  REdit->setText(QString::number(RedBar->value()));
  GEdit->setText(QString::number(GreenBar->value()));
  BEdit->setText(QString::number(BlueBar->value()));
  EditsLive = true;
  ForegroundEntry() =
      Bgr{uint8_t(BlueBar->value()), uint8_t(GreenBar->value()), uint8_t(RedBar->value())};
  const uint32_t colour = ControlColour(ForegroundEntry());
  FGShape->SetBrushColor(colour);
  Shapes[FGIndex]->SetBrushColor(colour);
  MarkPaletteModified();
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
  if (value >= 256) {
    EditsLive = false;
    sender->setText(QStringLiteral("255"));
    EditsLive = true;
    value = 255;
  }
  bar->setValue(value);
  RedBarChange(bar);
}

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
    if (typesCharacter && !text.isEmpty() && !REditKeyPress(text.front())) return true;  // discarded
  }
  return QWidget::eventFilter(watched, event);
}

void TPalForm::PalUpDownClick(TUDBtnType button) {
  QWidget* active = MainForm->ActiveView;
  if (active == ClipForm) {
    ClipForm->StepCellPaletteRow(button);
    return;
  }
  if (!qobject_cast<TChildForm*>(active)) return;
  if (PalUpDown->Max <= 0) {
    PalUpDown->Position = 0;  // fewer entries than one row: row 0 only
  } else if (PalUpDown->Position == PalUpDown->Min) {
    PalUpDown->Position = PalUpDown->Max - 1;
  } else if (PalUpDown->Position == PalUpDown->Max) {
    PalUpDown->Position = 0;
  }
  Row = PalUpDown->Position;
  RowBase = Row * RowSize;
  RefreshPalette();
}

void TPalForm::HandBackIndexes() {
  QWidget* active = MainForm->ActiveView;
  if (!active) return;
  if (auto* view = qobject_cast<TChildForm*>(active)) {
    view->FGIndex = FGIndex;
    view->BGIndex = BGIndex;
  } else if (active == ClipForm) {
    ClipForm->FGIndex = FGIndex;
    ClipForm->BGIndex = BGIndex;
  }
}

void TPalForm::HandBack() {
  QWidget* active = MainForm->ActiveView;
  if (!active) return;
  HandBackIndexes();
  if (auto* view = qobject_cast<TChildForm*>(active))
    view->PaletteRow = Row;
  else if (active == ClipForm)
    ClipForm->PaletteRow = Row;
}

void TPalForm::FormDeactivate() { HandBack(); }

void TPalForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
}

}  // namespace vorbelle
