#pragma once
// The services the windows take from the operating system: message boxes,
// file and colour dialogs, the tick count, the double-click time and help.
// One implementation talks to Qt; the scripted one answers tests.

#include <QString>
#include <cstdint>

class QDialog;

namespace vorbelle {

// Message box flags and answers, with their conventional numbers.
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_OKCANCEL = 0x01;
inline constexpr unsigned MB_YESNOCANCEL = 0x03;
inline constexpr unsigned MB_YESNO = 0x04;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answer Esc or the close box gives for a set of buttons.
int EscapeAnswer(unsigned flags);

// File dialog options.
enum FileDialogOption : unsigned {
  ofHideReadOnly = 1u << 0,
  ofPathMustExist = 1u << 1,
  ofFileMustExist = 1u << 2,
  ofNoReadOnlyReturn = 1u << 3,
  ofOverwritePrompt = 1u << 4,
};

enum class FileDialogKind { Open, Save };

// An open or save dialog: set the fields, Execute(), read FileName.
struct FileDialog {
  FileDialogKind Kind = FileDialogKind::Open;
  QString Title;
  QString Filter;      // "Desc|*.A;*.B|Desc2|*.C"
  QString DefaultExt;  // without the dot; "" for none
  unsigned Options = 0;
  QString FileName;    // proposed before, chosen after
  int FilterIndex = 1; // 1-based, as the filter string counts

  bool Execute();
};

// The colour dialog; Color is red + 256 * green + 65536 * blue.
struct TColorDialog {
  uint32_t Color = 0;
  bool FullOpen = true;

  bool Execute();
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
  virtual bool RunFileDialog(FileDialog& dialog) = 0;
  virtual bool RunColorDialog(TColorDialog& dialog) = 0;
  virtual uint32_t GetTickCount() = 0;
  virtual uint32_t GetDoubleClickTime() = 0;
  // Shows the help file at a context number; false when it cannot be shown.
  virtual bool HelpContext(const QString& helpFile, int context) = 0;
};

// The process-wide platform; a QtPlatform unless another was installed.
Platform& CurrentPlatform();
// Installs p (not owned) and returns the previous one; nullptr restores Qt's.
Platform* InstallPlatform(Platform* p);

// Shortcuts through the current platform.
int MessageBox(const QString& text, const QString& caption, unsigned flags);
uint32_t GetTickCount();
uint32_t GetDoubleClickTime();

// Runs one of our own dialogs modally, as ShowModal does; when it closes the
// keyboard goes back to the window that had it.
int ShowModal(QDialog& dialog);

// Shows an exception the way the application's standard exception box does.
void ShowException(const QString& message);

}  // namespace vorbelle
