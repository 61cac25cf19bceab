/*
 * Turns the program's arguments into either a list of files or a finished answer with text and
 * exit code, then opens the files through MainForm. Opening is put off until the main window is
 * exposed: an event filter waits for that moment and a zero timer starts the work on a later turn
 * of the event loop. MainForm must therefore exist before the opening functions are called, though
 * reading the arguments does not need it.
 */
#include "shell/command_line_app.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>

#include "journal/recover_command.h"
#include "shell/main_form.h"

namespace vorbelle {

namespace {

QString UsageText() {
  return QStringLiteral(
      "Χρήση: vorbelle [ΑΡΧΕΙΟ]...\n"
      "Ανοίγει κάθε ΑΡΧΕΙΟ σε δικό του παράθυρο, με τη σειρά που δίνονται.\n"
      "\n"
      "  --help       δείχνει αυτό το κείμενο\n"
      "  --version    δείχνει την έκδοση του προγράμματος\n"
      "  --           ό,τι ακολουθεί είναι όνομα αρχείου, ακόμη κι αν αρχίζει με '-'\n"
      "\n"
      "  --recover                    δείχνει τις μη αποθηκευμένες αλλαγές αρχείων που δεν\n"
      "                               υπάρχουν πια (οι αλλαγές ενός αρχείου που υπάρχει\n"
      "                               προτείνονται όταν ανοίγει)\n"
      "  --recover --remove ΑΡΧΕΙΟ... τις αφαιρεί για κάθε ΑΡΧΕΙΟ\n"
      "  --recover --all              τις αφαιρεί όλες\n");
}

TCommandLine Answer(int exitCode, const QString& output, const QString& error) {
  TCommandLine answer;
  answer.StartWindow = false;
  answer.ExitCode = exitCode;
  answer.Output = output;
  answer.Error = error;
  return answer;
}

// The Open dialog hands OpenImage a full path. Only leading "./" parts are
// dropped: folding "a/.." away by text could name another file when a is a
// link.
QString FullPathOf(const QString& name) {
  // An empty name stays empty, since joining it would turn it into the current folder.
  if (name.isEmpty() || QDir::isAbsolutePath(name)) return name;
  qsizetype start = 0;
  // Extra slashes go with each "./", so ".//a/b" becomes "a/b" before the current folder is put in
  // front.
  while (name.mid(start, 2) == QStringLiteral("./")) {
    start += 2;
    while (start < name.size() && name[start] == QLatin1Char('/')) ++start;
  }
  return QDir::currentPath() + QLatin1Char('/') + name.mid(start);
}

// Watches the main window until it is first exposed; the opening then waits
// for the message loop's next turn, after the expose has drawn the window.
class OpenOnceExposed : public QObject {
 public:
  // The window is the parent, so a window destroyed before its first expose takes this object with
  // it.
  OpenOnceExposed(QWindow* window, const QStringList& files) : QObject(window), Files(files) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && window->isExposed()) {
      // Comes off first, so a later expose cannot open the files a second time.
      window->removeEventFilter(this);
      // The lambda holds its own copy of the list because this object may be gone when it runs.
      // MainForm as context cancels the call if the form is destroyed first.
      QTimer::singleShot(0, MainForm, [files = Files] { OpenFilesOfCommandLine(files); });
      // Deletion is deferred because the object is still inside its own eventFilter.
      deleteLater();
    }
    // Lets the expose go on to the window, which needs it to draw.
    return false;
  }

 private:
  QStringList Files;
};

}  // namespace

TCommandLine ReadCommandLine(const QStringList& arguments) {
  TCommandLine line;
  bool namesOnly = false;
  for (qsizetype at = 0; at < arguments.size(); ++at) {
    const QString& argument = arguments[at];
    // An empty argument and a lone "-" count as file names too.
    if (namesOnly || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
      line.Files << argument;
    } else if (argument == QStringLiteral("--")) {
      namesOnly = true;
    } else if (argument == QStringLiteral("--help")) {
      // The first answering option wins and drops the files gathered so far; after "--" the same
      // word is only a name.
      return Answer(0, UsageText(), {});
    } else if (argument == QStringLiteral("--recover")) {
      std::vector<std::string> rest;
      // Everything after --recover goes along unread, turned back into the bytes of the file
      // system's encoding.
      for (qsizetype i = at + 1; i < arguments.size(); ++i)
        rest.push_back(QFile::encodeName(arguments[i]).toStdString());
      const TRecoverAnswer answer = RunRecoverCommand(rest);
      return Answer(answer.ExitCode, QString::fromStdString(answer.Output), QString::fromStdString(answer.Error));
    } else if (argument == QStringLiteral("--version")) {
      return Answer(0, QStringLiteral("Vorbelle " VORBELLE_VERSION "\n"), {});
    } else {
      // Exit code 2 marks a refused option; arg() fills in both places marked %1.
      return Answer(2, {},
                    QStringLiteral("vorbelle: άγνωστη επιλογή '%1'\n"
                                   "Δείτε 'vorbelle --help'. Ένα αρχείο με όνομα που αρχίζει "
                                   "με '-' ανοίγει ως ./%1 ή μετά από το --.\n")
                        .arg(argument));
    }
  }
  return line;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
  return arguments;
}

void OpenFilesOfCommandLine(const QStringList& files) {
  for (const QString& file : files) MainForm->OpenImage(FullPathOf(file));
}

void OpenFilesOfCommandLineOnceShown(const QStringList& files) {
  // Without files, neither a filter nor a timer is set up.
  if (files.isEmpty()) return;
  QWindow* window = MainForm->windowHandle();
  // The handle is null until the native window is created; then, as with a window already exposed,
  // the next turn of the event loop is used.
  if (window && !window->isExposed())
    new OpenOnceExposed(window, files);
  else
    QTimer::singleShot(0, MainForm, [files] { OpenFilesOfCommandLine(files); });
}

}  // namespace vorbelle
