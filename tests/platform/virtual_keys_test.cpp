// Qt key events as the virtual-key codes and shift states the handlers read.

#include "platform/virtual_keys.h"

#include <gtest/gtest.h>

#include <QKeyEvent>

namespace vorbelle {
namespace {

// Each row goes through both entry points, the one that takes an event and the one that takes a
// bare key with a keypad flag, and they must agree on the code.
TEST(VirtualKeys, QtKeysMapToTheirVirtualKeyCodes) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int code;
  };
  // The keypad flag changes the code of digits and operators but not of the navigation keys: Key_1
  // is 0x31 or, from the keypad, 0x61, while Left is 0x25 either way. Shifted symbols give the
  // code of their key, so Plus with Shift and Equal without it are both 0xBB. A key without a code
  // gives 0.
  const Case cases[] = {
      {Qt::Key_1, Qt::NoModifier, 0x31},
      {Qt::Key_1, Qt::ShiftModifier, 0x31},
      {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},  // Shift+1 as the keyboard reports it
      {Qt::Key_1, Qt::ControlModifier, 0x31},
      {Qt::Key_1, Qt::KeypadModifier, 0x61},      // VK_NUMPAD1, not the main '1'
      {Qt::Key_0, Qt::NoModifier, 0x30},
      {Qt::Key_9, Qt::NoModifier, 0x39},
      {Qt::Key_0, Qt::KeypadModifier, 0x60},
      {Qt::Key_9, Qt::KeypadModifier, 0x69},
      {Qt::Key_Equal, Qt::NoModifier, 0xBB},
      {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
      {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},   // VK_ADD
      {Qt::Key_Minus, Qt::NoModifier, 0xBD},
      {Qt::Key_Underscore, Qt::ShiftModifier, 0xBD},
      {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},  // VK_SUBTRACT
      {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
      {Qt::Key_Slash, Qt::KeypadModifier, 0x6F},
      {Qt::Key_Left, Qt::NoModifier, 0x25},
      {Qt::Key_Up, Qt::NoModifier, 0x26},
      {Qt::Key_Right, Qt::NoModifier, 0x27},
      {Qt::Key_Down, Qt::NoModifier, 0x28},
      {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, 0x25},
      {Qt::Key_PageUp, Qt::NoModifier, 0x21},
      {Qt::Key_PageDown, Qt::NoModifier, 0x22},
      {Qt::Key_End, Qt::NoModifier, 0x23},
      {Qt::Key_Home, Qt::NoModifier, 0x24},
      {Qt::Key_Escape, Qt::NoModifier, 0x1B},
      {Qt::Key_Delete, Qt::NoModifier, 0x2E},
      {Qt::Key_Insert, Qt::NoModifier, 0x2D},
      {Qt::Key_F1, Qt::NoModifier, 0x70},
      {Qt::Key_F2, Qt::NoModifier, 0x71},
      {Qt::Key_F3, Qt::NoModifier, 0x72},
      {Qt::Key_A, Qt::NoModifier, 0x41},
      {Qt::Key_G, Qt::ControlModifier, 0x47},
      {Qt::Key_Z, Qt::NoModifier, 0x5A},
      {Qt::Key_Return, Qt::NoModifier, 0x0D},
      {Qt::Key_Backspace, Qt::NoModifier, 0x08},
      // the keypad's arrows (Num Lock off) are the arrows
      {Qt::Key_Left, Qt::KeypadModifier, 0x25},
      {Qt::Key_PageDown, Qt::KeypadModifier, 0x22},
      {Qt::Key_Delete, Qt::KeypadModifier, 0x2E},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Qt key 0x" << std::hex << c.key << " modifiers 0x"
                                    << c.modifiers.toInt());
    // The event carries no text, so the code has to come from the key and the modifiers alone.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(VirtualKey(event), c.code);
    // This form learns of no modifier but the keypad one. Shift+1 arrives as Key_1 or Key_Exclam
    // with false and must still give 0x31.
    EXPECT_EQ(VirtualKeyFromQt(c.key, c.modifiers.testFlag(Qt::KeypadModifier)), c.code);
  }
}

// Checks the reduction of Qt's modifiers to the three shift states, again through an event and
// through the bare value.
TEST(VirtualKeys, ShiftStateKeepsShiftCtrlAndAltOnly) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    TShiftState shift;
  };
  // Modifiers without a shift state are dropped and do not disturb the rest: Meta with Shift
  // leaves ssShift, and the keypad flag alone leaves 0.
  const Case cases[] = {
      {Qt::NoModifier, 0},
      {Qt::ShiftModifier, ssShift},
      {Qt::ControlModifier, ssCtrl},
      {Qt::AltModifier, ssAlt},
      {Qt::ShiftModifier | Qt::ControlModifier, ssShift | ssCtrl},
      {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, ssShift | ssCtrl | ssAlt},
      {Qt::KeypadModifier, 0},
      {Qt::MetaModifier | Qt::ShiftModifier, ssShift},
      {Qt::KeypadModifier | Qt::ControlModifier, ssCtrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modifiers 0x" << std::hex << c.modifiers.toInt());
    // The key is the same in each round, so only the modifiers can account for a different result.
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_Right, c.modifiers);
    EXPECT_EQ(ShiftState(event), c.shift);
    // Takes the modifiers as a plain number, so the bits must be passed on unchanged from Qt's own
    // values.
    EXPECT_EQ(ShiftStateFromQt(unsigned(c.modifiers.toInt())), c.shift);
  }
}

}  // namespace
}  // namespace vorbelle
