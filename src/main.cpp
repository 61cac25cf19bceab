// Vorbelle: a tile graphics editor for cartridge images.

#include <QScreen>
#include <exception>

#include "platform/platform.h"
#include "shell/vorbelle_app.h"
#include "shell/main_form.h"

int main(int argc, char** argv) {
  vorbelle::TApplication app(argc, argv);
  try {
    vorbelle::CreateForms();
    // Maximised also where no window manager does it for us.
    if (const QScreen* screen = vorbelle::MainForm->screen())
      vorbelle::MainForm->setGeometry(screen->availableGeometry());
    vorbelle::MainForm->showMaximized();
    app.exec();
  } catch (const std::exception& e) {
    vorbelle::ShowException(QString::fromUtf8(e.what()));
  }
  vorbelle::DestroyForms();
  return 0;
}
