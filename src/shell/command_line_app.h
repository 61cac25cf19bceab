#pragma once
// The program's command line: the files to open as views, or an answer
// printed on the terminal without opening a window.

#include <QString>
#include <QStringList>

namespace vorbelle {

struct TCommandLine {
  // False when the program only prints Output and Error and ends with ExitCode.
  bool StartWindow = true;
  int ExitCode = 0;
  QString Output;      // for standard output
  QString Error;       // for standard error
  QStringList Files;   // to open once the window is up, in the order given
};

// Reads the arguments that follow the program's name. Every argument is a
// file name except --help, --version, --recover (whose own options follow it
// and which runs at once: RunRecoverCommand) and "--", after which all are
// names; any other argument that starts with '-' is refused.
TCommandLine ReadCommandLine(const QStringList& arguments);

// main()'s arguments after the program's name, decoded as file names.
QStringList ArgumentsOf(int argc, char** argv);

// Opens each file as a view, in order, through MainForm->OpenImage, with the
// full path that the Open dialog would give; each failure shows its own
// message and the next file is still opened.
void OpenFilesOfCommandLine(const QStringList& files);

// Opens them from the message loop once the main window is on the screen and
// drawn, so that a failure's message stands over the drawn window.
void OpenFilesOfCommandLineOnceShown(const QStringList& files);

}  // namespace vorbelle
