#pragma once
// The platform of the real program, on Qt's dialogs.

#include "platform/platform.h"

class QMessageBox;
class QWidget;

namespace vorbelle {

class QtPlatform : public Platform {
 public:
  int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
  bool RunFileDialog(FileDialog& dialog) override;
  bool RunColorDialog(TColorDialog& dialog) override;
  uint32_t GetTickCount() override;
  uint32_t GetDoubleClickTime() override;
  QString HelpContext(const QString& helpFile, int context) override;
};

// The window a dialog or message box belongs to: the active window of ours
// (a tool window too), else the open modal dialog, else the main window. The
// window system stacks a dialog above the window it belongs to, so a box
// never opens underneath the tool windows.
QWidget* DialogOwner();

// Builds (does not show) the message box MessageBox would show, so its icon,
// buttons and Esc answer can be looked at.
QMessageBox* BuildMessageBox(const QString& text, const QString& caption, unsigned flags);
// The answer a finished box gives, Esc and the close box included.
int MessageBoxAnswer(const QMessageBox& box, unsigned flags);

}  // namespace vorbelle
