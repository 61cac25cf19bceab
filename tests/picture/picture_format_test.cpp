/*
 * Checks which picture format a file name asks for: PNG when it ends in .png, in capitals or not,
 * and BMP for everything else.
 */
#include "picture/picture_format.h"

#include <gtest/gtest.h>

namespace vorbelle {
namespace {

TEST(PictureFormatOf, OnlyAPngExtensionAsksForAPng) {
  struct Case {
    const char* name;
    PictureFormat format;
  };
  // Only the end of the last path component counts: x.png/tiles and tiles.png.bak give BMP, as
  // does tilespng, which has no dot.
  const Case cases[] = {
      {"/tmp/tiles.png", PictureFormat::Png},   {"/tmp/tiles.PNG", PictureFormat::Png},
      {"tiles.Png", PictureFormat::Png},        {"/a.b/tiles.bmp.png", PictureFormat::Png},
      {"/tmp/tiles.bmp", PictureFormat::Bmp},   {"/tmp/tiles.BMP", PictureFormat::Bmp},
      {"/tmp/tiles", PictureFormat::Bmp},       {"/tmp/tiles.png.bak", PictureFormat::Bmp},
      {"/tmp/x.png/tiles", PictureFormat::Bmp}, {"/tmp/tilespng", PictureFormat::Bmp},
      {"", PictureFormat::Bmp},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureFormatOf(c.name), c.format) << c.name;
}

}  // namespace
}  // namespace vorbelle
