/*
 * Checks how a path is split into name and extension, how an extension is swapped, and that
 * upper-casing leaves non-Latin letters alone.
 */
#include "image/file_name.h"

#include <gtest/gtest.h>

namespace vorbelle {
namespace {

TEST(FileName, PartsOfNames) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
    const char* vrp;
  };
  // The extension begins at the last dot of the name and includes it. So ".hidden" is all
  // extension and becomes "/roms/.VRP", while a name without a dot simply gains ".VRP".
  const Case cases[] = {
      {"/roms/Game.smc", "Game.smc", ".smc", "/roms/Game.VRP"},
      {"/roms/readme", "readme", "", "/roms/readme.VRP"},
      {"/ro.ms/readme", "readme", "", "/ro.ms/readme.VRP"},  // a dot in a folder is no extension
      {"/roms/a.b.gbc", "a.b.gbc", ".gbc", "/roms/a.b.VRP"},
      {"/roms/.hidden", ".hidden", ".hidden", "/roms/.VRP"},
      {"/roms/trailing.", "trailing.", ".", "/roms/trailing.VRP"},
      {"", "", "", ".VRP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NamePart(c.path), c.name);
    EXPECT_EQ(ExtensionOf(c.path), c.ext);
    EXPECT_EQ(WithExtension(c.path, ".VRP"), c.vrp);
  }
}

TEST(FileName, UpperAsciiTouchesOnlyLatinLetters) {
  EXPECT_EQ(UpperAscii(".gbc"), ".GBC");
  EXPECT_EQ(UpperAscii(".Gb1"), ".GB1");
  EXPECT_EQ(UpperAscii("αβ.nes"), "αβ.NES");
}

}  // namespace
}  // namespace vorbelle
