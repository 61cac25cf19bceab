#pragma once
// A press on a view's title bar hits the button under it.

class QMdiSubWindow;

namespace vorbelle {

// A subwindow learns which of its title bar's buttons is under the pointer
// only from mouse moves, and Qt sends a move before a press only when the
// pointer stands somewhere else than at the last event. A view that opens
// (or is uncovered) under a pointer that then keeps still therefore takes the
// first press on its close box for a press on nothing. Gives the window the
// move it missed before each press.
void LetPressesHitTheTitleBar(QMdiSubWindow* window);

}  // namespace vorbelle
