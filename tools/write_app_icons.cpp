// Writes the program's icon as PNG files in the freedesktop icon theme layout,
// DIR/hicolor/NxN/apps/NAME.png, for installing: write_app_icons DIR NAME SIZE...

#include <QDir>
#include <QImage>
#include <cstdio>

#include "platform/tool_glyphs.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: write_app_icons DIR NAME SIZE...\n", stderr);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (size <= 0 || !QDir().mkpath(folder) || !vorbelle::AppIconImage(size).save(file, "PNG")) {
      std::fprintf(stderr, "write_app_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
