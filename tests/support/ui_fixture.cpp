#include "support/ui_fixture.h"

namespace vorbelle::test {

namespace {
ScriptedPlatform* scripted = nullptr;
}

void SetScriptedPlatform(ScriptedPlatform* platform) { scripted = platform; }
ScriptedPlatform& Scripted() { return *scripted; }

}  // namespace vorbelle::test
