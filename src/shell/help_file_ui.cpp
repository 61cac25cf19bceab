#include "shell/help_file_ui.h"

#include <QDir>
#include <QFileInfo>

namespace vorbelle {

QString InstalledDataFolder(const QString& programFolder) {
  // VORBELLE_DATA_FROM_BIN comes from the install layout (install.cmake). The
  // program's folder comes from the kernel with its links resolved, so
  // dropping the ".." here cannot lead anywhere else.
  return QDir::cleanPath(programFolder + QLatin1Char('/') +
                         QStringLiteral(VORBELLE_DATA_FROM_BIN));
}

QString FindHelpFile(const QString& startFolder, const QString& programFolder) {
  const QString here = startFolder + QStringLiteral("/vrb.hlp");
  if (QFileInfo(here).isFile()) return here;
  const QString installed = InstalledDataFolder(programFolder) + QStringLiteral("/vrb.hlp");
  if (QFileInfo(installed).isFile()) return installed;
  return here;
}

}  // namespace vorbelle
