#include "platform/platform.h"

#include "image/file_name_ui.h"
#include "platform/qt_platform.h"

namespace vorbelle {

namespace {
Platform* installed = nullptr;
}

int EscapeAnswer(unsigned flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL:
    case MB_OKCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

Platform& CurrentPlatform() {
  if (installed) return *installed;
  static QtPlatform qt;
  return qt;
}

Platform* InstallPlatform(Platform* p) {
  Platform* previous = installed;
  installed = p;
  return previous;
}

bool FileDialog::Execute() { return CurrentPlatform().RunFileDialog(*this); }
bool TColorDialog::Execute() { return CurrentPlatform().RunColorDialog(*this); }

int MessageBox(const QString& text, const QString& caption, unsigned flags) {
  // A file name in the text carries bytes that are not UTF-8 as characters of
  // their own; they show as U+FFFD.
  return CurrentPlatform().MessageBox(ShownName(text), caption, flags);
}
uint32_t GetTickCount() { return CurrentPlatform().GetTickCount(); }
uint32_t GetDoubleClickTime() { return CurrentPlatform().GetDoubleClickTime(); }

void ShowException(const QString& message) {
  MessageBox(message, QStringLiteral("Vorbelle"), MB_OK | MB_ICONERROR);
}

}  // namespace vorbelle
