// Vorbelle: a tile graphics editor for cartridge images.

#include <QScreen>
#include <exception>

#include "platform/platform.h"
#include "shell/command_line_app.h"
#include "shell/console_answer.h"
#include "shell/main_form.h"
#include "shell/qt_translation_ui.h"
#include "shell/vorbelle_app.h"

int main(int argc, char** argv) {
  // Read before Qt starts, so that --help needs no display, and kept from Qt,
  // so that no file name is ever taken for one of its own options.
  const vorbelle::TCommandLine line =
      vorbelle::ReadCommandLine(vorbelle::ArgumentsOf(argc, argv));
  if (!line.StartWindow) {
    return vorbelle::WriteConsoleAnswer("vorbelle", line.Output.toStdString(), line.Error.toStdString(),
                                        line.ExitCode);
  }
  int qtArgc = 1;
  vorbelle::TApplication app(qtArgc, argv);
  // Before any window is made.
  vorbelle::InstallQtGreek(vorbelle::FindQtTranslation(QCoreApplication::applicationDirPath()));
  try {
    vorbelle::CreateForms();
    // Maximised also where no window manager does it for us.
    if (const QScreen* screen = vorbelle::MainForm->screen())
      vorbelle::MainForm->setGeometry(screen->availableGeometry());
    vorbelle::MainForm->showMaximized();
    vorbelle::OpenFilesOfCommandLineOnceShown(line.Files);
    app.exec();
  } catch (const std::exception& e) {
    vorbelle::ShowException(QString::fromUtf8(e.what()));
  }
  vorbelle::DestroyForms();
  return 0;
}
