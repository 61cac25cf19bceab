// Vorbelle: a tile graphics editor for cartridge images.

#include <exception>

#include "platform/platform.h"
#include "shell/vorbelle_app.h"
#include "shell/main_form.h"

int main(int argc, char** argv) {
  vorbelle::TApplication app(argc, argv);
  try {
    vorbelle::CreateForms();
    vorbelle::MainForm->showMaximized();
    app.exec();
  } catch (const std::exception& e) {
    vorbelle::ShowException(QString::fromUtf8(e.what()));
  }
  vorbelle::DestroyForms();
  return 0;
}
