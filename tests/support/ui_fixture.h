#pragma once
// Shared helpers of the window tests.

#include <gtest/gtest.h>

#include <QString>
#include <vector>

class QWidget;

#include "platform/scripted_platform.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorbelle {
class TChildForm;
}

namespace vorbelle::test {

void SetScriptedPlatform(ScriptedPlatform* platform);

// A window's caption as the window system shows it: "[*]" becomes the
// modified mark or nothing.
QString ShownCaption(const QWidget* window);
// A copy of a view's image bytes.
std::vector<uint8_t> RomBytes(const TChildForm* view);
// The platform every window test runs on.
ScriptedPlatform& Scripted();

// Makes a window of ours the active one through the window system, as a
// click on it does, and waits until Qt has delivered the change; false when
// the window did not become active.
bool Activate(QWidget* window);

// Creates the six windows before each test (the main window shown, as at
// start-up) and destroys them afterwards, with a fresh scripted platform and
// a temporary folder.
class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to a file of the temporary folder and opens it; the new
  // view, or nullptr when the open failed.
  TChildForm* Open(const std::string& name, const std::vector<uint8_t>& bytes);
  TChildForm* OpenPath(const QString& path);
  QString PathOf(const std::string& name) const;
  // Runs queued events (deferred deletions included).
  static void ProcessEvents();

  TempDir dir;
  TempDir stateDir;  // XDG_STATE_HOME: the journals of unsaved edits
};

}  // namespace vorbelle::test
