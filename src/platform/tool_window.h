#pragma once
// How the palette window, the tile editor and the arranger sit on the desktop.

#include <Qt>

namespace vorbelle {

// A tool window of the main window: the window system keeps it above the
// main window but not above other programs or our own dialogs (so no
// stay-on-top), with a caption and no close box.
inline Qt::WindowFlags ToolWindowFlags() {
  return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint;
}

}  // namespace vorbelle
