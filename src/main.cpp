// Vorbelle: a tile graphics editor for cartridge images.

#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "image/system_error.h"
#include "platform/platform.h"
#include "shell/command_line_app.h"
#include "shell/main_form.h"
#include "shell/vorbelle_app.h"

int main(int argc, char** argv) {
  // Read before Qt starts, so that --help needs no display, and kept from Qt,
  // so that no file name is ever taken for one of its own options.
  const vorbelle::TCommandLine line =
      vorbelle::ReadCommandLine(vorbelle::ArgumentsOf(argc, argv));
  if (!line.StartWindow) {
    std::fputs(line.Output.toUtf8().constData(), stdout);
    // An answer that never reached its reader is a failure.
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int writeError = errno;
    std::fputs(line.Error.toUtf8().constData(), stderr);
    if (!written && line.ExitCode == 0) {
      std::fprintf(stderr, "vorbelle: η έξοδος δεν γράφτηκε (%s)\n",
                   vorbelle::SystemErrorText(writeError).c_str());
      return 1;
    }
    return line.ExitCode;
  }
  int qtArgc = 1;
  vorbelle::TApplication app(qtArgc, argv);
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
