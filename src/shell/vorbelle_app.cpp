#include "shell/vorbelle_app.h"

#include <exception>

#include "platform/platform.h"
#include "shell/main_form.h"

namespace vorbelle {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Vorbelle"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(QString::fromUtf8(e.what()));
  }
  return false;
}

void CreateForms() {
  MainForm = new TMainForm();
}

void DestroyForms() {
  delete MainForm;
  MainForm = nullptr;
}

}  // namespace vorbelle
