#pragma once
// Shared helpers of the window tests.

#include <gtest/gtest.h>

#include "platform/scripted_platform.h"
#include "support/temp_dir.h"

namespace vorbelle::test {

void SetScriptedPlatform(ScriptedPlatform* platform);
// The platform every window test runs on; reset by each fixture.
ScriptedPlatform& Scripted();

}  // namespace vorbelle::test
