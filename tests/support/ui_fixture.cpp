#include "support/ui_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "shell/main_form.h"
#include "shell/vorbelle_app.h"
#include "view/child_form.h"

namespace vorbelle::test {

namespace {
ScriptedPlatform* scripted = nullptr;
}

void SetScriptedPlatform(ScriptedPlatform* platform) { scripted = platform; }
ScriptedPlatform& Scripted() { return *scripted; }

QString ShownCaption(const QWidget* window) {
  QString caption = window->windowTitle();
  caption.replace(QStringLiteral("[*]"), window->isWindowModified() ? QStringLiteral("*") : QString());
  return caption;
}

std::vector<uint8_t> RomBytes(const TChildForm* view) { return {view->Rom.begin(), view->Rom.end()}; }

void FormsTest::SetUp() {
  // The journals of unsaved edits go to the test's own folder, never the user's.
  ::setenv("XDG_STATE_HOME", stateDir.Path().c_str(), 1);
  Scripted().Reset();
  CreateForms();
  MainForm->resize(1200, 900);
  MainForm->show();
}

void FormsTest::TearDown() {
  DestroyForms();
  ProcessEvents();
}

void FormsTest::ProcessEvents() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Activate(QWidget* window) {
  // What the last click left to do is done first, as it is long before a
  // hand reaches another window.
  QCoreApplication::processEvents();
  // Asked of the window itself: QWidget::activateWindow() does nothing for a
  // tool window while the main window it belongs to is active.
  QWindow* handle = window->windowHandle();
  if (!handle) return false;
  handle->requestActivate();
  return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

QString FormsTest::PathOf(const std::string& name) const {
  return QString::fromStdString((dir.Path() / name).string());
}

TChildForm* FormsTest::Open(const std::string& name, const std::vector<uint8_t>& bytes) {
  return OpenPath(QString::fromStdString(dir.Write(name, bytes)));
}

TChildForm* FormsTest::OpenPath(const QString& path) {
  const int before = MainForm->MDIChildCount();
  MainForm->OpenImage(path);
  if (MainForm->MDIChildCount() == before) return nullptr;
  return MainForm->MDIChildren(MainForm->MDIChildCount() - 1);
}

}  // namespace vorbelle::test
