// Moving a view through its image: scroll bar, keys, status line, go-to.

#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include "codec/decode.h"
#include "platform/platform.h"
#include "shell/main_form.h"
#include "view/child_form.h"
#include "view/goto_form.h"
#include "view/offset_text.h"

namespace vorbelle {

// The target is reckoned in 64 bits and clamped only at the end, so a step past either end of the
// image stops at the range's limit. Nothing is drawn here: Offset and the caller's position are
// set to the same clamped value.
void TChildForm::ScrollBarScroll(int scrollCode, int& position) {
  int64_t target = Offset;
  switch (scrollCode) {
    case QAbstractSlider::SliderSingleStepSub: target -= BytesPerRow; break;
    case QAbstractSlider::SliderSingleStepAdd: target += BytesPerRow; break;
    case QAbstractSlider::SliderPageStepSub: target -= BytesPerPage; break;
    case QAbstractSlider::SliderPageStepAdd: target += BytesPerPage; break;
    case QAbstractSlider::SliderMove: target = RoundDownToRow(position, BytesPerRow); break;
    case QAbstractSlider::SliderToMinimum: target = Range().Min; break;
    case QAbstractSlider::SliderToMaximum: target = Range().Max; break;
    default: break;  // thumb released, end of scroll: no move
  }
  Offset = Range().Clamp(target);
  position = Offset;
}

// Offset is taken from the bar first, because the status line and the decoding both work from it;
// the page must be decoded before it is painted.
void TChildForm::ScrollBarChange() {
  Offset = ScrollBar->value();
  UpdateStatusOffset();
  EndSelection();
  DecodePage();
  FormPaint();
}

void TChildForm::MoveTo(int64_t offset) {
  Offset = Range().Clamp(offset);
  // QScrollBar signals only a changed value, so a move that is clamped back to the same place
  // neither redraws nor ends the selection.
  ScrollBar->setValue(Offset);  // redraws through ScrollBarChange when it moved
}

void TChildForm::FormKeyDown(int key, TShiftState shift) {
  const bool withShift = shift & ssShift;
  const bool withCtrl = shift & ssCtrl;
  switch (key) {
    case VK_ESCAPE:
    case VK_DELETE:
      CancelPaste();
      return;
    case VK_PRIOR: MoveTo(int64_t(Offset) - BytesPerPage); return;
    case VK_NEXT: MoveTo(int64_t(Offset) + BytesPerPage); return;
    case VK_END: MoveTo(Range().Max); return;
    case VK_HOME: MoveTo(Range().Min); return;
    // With 32 bytes per tile and Offset 64, Left goes to 32 and Ctrl+Left to 63, which also shifts
    // where each tile starts.
    case VK_LEFT:
      if (withShift) {
        if (Cols > 8) {
          --Cols;
          LayoutView();
        }
        // Returns at the limit of 8 columns too, so Shift with an arrow never scrolls.
        return;
      }
      MoveTo(int64_t(Offset) - (withCtrl ? 1 : BytesPerTile));
      return;
    case VK_UP:
      if (withShift) {
        if (Rows > 8) {
          --Rows;
          LayoutView();
        }
        return;
      }
      MoveTo(int64_t(Offset) - BytesPerRow);
      return;
    case VK_RIGHT:
      if (withShift) {
        if (Cols < 64) {
          ++Cols;
          LayoutView();
        }
        return;
      }
      MoveTo(int64_t(Offset) + (withCtrl ? 1 : BytesPerTile));
      return;
    case VK_DOWN:
      if (withShift) {
        if (Rows < 64) {
          ++Rows;
          LayoutView();
        }
        return;
      }
      MoveTo(int64_t(Offset) + BytesPerRow);
      return;
    case '1': {
      // Read before SetFormat changes it: the palette row is rescaled from the old depth to the
      // new one.
      const int32_t oldBpp = BitsPerPixel;
      SetFormat(NextTileFormat(TileFormat));
      // The new format can bring a lower Range().Max. The bar follows with its signals blocked, so
      // ScrollBarChange does not run and the page is decoded once, below.
      if (Offset > Range().Max) {
        Offset = Range().Max;
        const QSignalBlocker quiet(ScrollBar);
        ScrollBar->setValue(Offset);
        UpdateStatusOffset();
      }
      DecodePage();
      MainForm->SetStatusPanel(2, QString::fromUtf8(FormatInfo(TileFormat).StatusName));
      RescalePaletteRowAndRefresh(oldBpp);
      return;
    }
    case VK_OEM_PLUS: MoveTo(int64_t(Offset) + 1); return;
    case VK_OEM_MINUS: MoveTo(int64_t(Offset) - 1); return;
    default: return;
  }
}

void TChildForm::keyPressEvent(QKeyEvent* event) { FormKeyDown(VirtualKey(*event), ShiftState(*event)); }

void TChildForm::UpdateStatusOffset() {
  MainForm->SetStatusPanel(1, QString::fromStdString(OffsetText(Offset, RomSize)));
}

void TChildForm::Goto1Click() { ShowModal(*GotoForm); }

// Repeats the go-to through the dialog's own button handler, without showing the dialog.
void TChildForm::GotoAgain1Click() { GotoForm->GoButtonClick(); }

}  // namespace vorbelle
