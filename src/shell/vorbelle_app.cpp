#include "shell/vorbelle_app.h"

#include <exception>

#include "arranger/clip_form.h"
#include "editor/edit_form.h"
#include "palette/pal_form.h"
#include "platform/platform.h"
#include "shell/about_form.h"
#include "shell/keyboard_return_ui.h"
#include "shell/main_form.h"
#include "platform/tool_glyphs.h"
#include "view/goto_form.h"
#include "workspace/workspace.h"

namespace vorbelle {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Vorbelle"));
  // Lets the desktop match the windows with the installed desktop entry.
  setDesktopFileName(QStringLiteral("org.vorbelle.Vorbelle"));
  setWindowIcon(AppIcon());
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
  Workspace = new TWorkspace();  // before the windows, which listen to it
  MainForm = new TMainForm();
  GotoForm = new TGotoForm(MainForm);
  PalForm = new TPalForm(MainForm);
  EditForm = new TEditForm(MainForm);
  ClipForm = new TClipForm(MainForm);
  AboutForm = new TAboutForm(MainForm);
  new TKeyboardReturn({PalForm, EditForm, ClipForm}, MainForm);
}

void DestroyForms() {
  // The views go first: their destruction still talks to the tool windows.
  if (MainForm) MainForm->DestroyAllViews();
  delete MainForm;  // its children, the other five windows, go with it
  MainForm = nullptr;
  GotoForm = nullptr;
  PalForm = nullptr;
  EditForm = nullptr;
  ClipForm = nullptr;
  AboutForm = nullptr;
  delete Workspace;  // after every window that listens to it
  Workspace = nullptr;
}

}  // namespace vorbelle
