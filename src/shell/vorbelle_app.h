#pragma once
// The application object: the standard exception box and the six windows
// that live for the whole process.

#include <QApplication>

namespace vorbelle {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  // Shows an exception that escapes an event handler and goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Creates MainForm, GotoForm, PalForm, EditForm, ClipForm and AboutForm, in
// that order, and sets their globals.
void CreateForms();
// Destroys them and clears the globals.
void DestroyForms();

}  // namespace vorbelle
