// Test main for window tests: an offscreen QApplication with Qt's texts in
// Greek, as the program has them, and the scripted platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/scripted_platform.h"
#include "shell/qt_translation_ui.h"
#include "support/temp_dir.h"
#include "support/ui_fixture.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Whatever a test leaves of the state folder (journals of unsaved edits)
  // goes with the run, never to the user's own.
  const vorbelle::test::TempDir state;
  setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  QApplication app(argc, argv);
  // The build tree's catalogue, found as the program beside it finds it.
  vorbelle::InstallQtGreek(vorbelle::FindQtTranslation(QStringLiteral(VORBELLE_PROGRAM_DIR)));
  vorbelle::ScriptedPlatform platform;
  vorbelle::InstallPlatform(&platform);
  vorbelle::test::SetScriptedPlatform(&platform);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  vorbelle::InstallPlatform(nullptr);
  return result;
}
