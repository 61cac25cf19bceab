/*
 * Translates Qt key codes and modifier flags into the numbers the key handlers compare against. A
 * key event is split into its code and its keypad flag; keypad keys are looked up first, and what
 * that lookup does not know goes on to the main-keyboard rules. Nothing is stored between calls.
 */
#include "platform/virtual_keys.h"

#include <QKeyEvent>

namespace vorbelle {

namespace {

// Shifted symbols of the main keyboard's digit row, as on a US layout, so
// that Shift+1 is still the key 1.
int DigitRowKey(int qtKey) {
  // Zero can mean "no digit" because the characters '0' to '9' are themselves nonzero.
  switch (qtKey) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

int KeypadKey(int qtKey) {
  // Keypad 5 gives 0x60 + 5 = 0x65, whereas the main key 5 gives '5', 0x35.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
  switch (qtKey) {
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Enter: return VK_RETURN;
    default: return -1;  // navigation keys of the keypad: as on the main keys
  }
}

}  // namespace

int VirtualKeyFromQt(int qtKey, bool keypad) {
  // Has to come before the main-keyboard rules: a keypad asterisk is VK_MULTIPLY, but further down
  // the same Qt key means Shift+8 and gives '8'.
  if (keypad) {
    const int k = KeypadKey(qtKey);
    if (k >= 0) return k;
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  // Relies on both sets of codes being consecutive: F5 is 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  if (const int digit = DigitRowKey(qtKey)) return digit;
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // The shifted and unshifted symbol of one US key share a code, as with the digits.
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    default: return 0;
  }
}

int VirtualKey(const QKeyEvent& event) {
  return VirtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

// Modifiers other than these three, such as the keypad flag, are dropped. Shift with Ctrl gives 1
// | 4 = 5.
TShiftState ShiftStateFromQt(unsigned qtModifiers) {
  TShiftState s = 0;
  if (qtModifiers & Qt::ShiftModifier) s |= ssShift;
  if (qtModifiers & Qt::ControlModifier) s |= ssCtrl;
  if (qtModifiers & Qt::AltModifier) s |= ssAlt;
  return s;
}

TShiftState ShiftState(const QInputEvent& event) {
  return ShiftStateFromQt(unsigned(event.modifiers().toInt()));
}

}  // namespace vorbelle
