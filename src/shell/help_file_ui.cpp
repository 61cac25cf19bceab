#include "shell/help_file_ui.h"

#include <QDir>
#include <filesystem>
#include <system_error>

#include "image/file_name_ui.h"

namespace vorbelle {

QString InstalledDataFolder(const QString& programFolder) {
  // VORBELLE_DATA_FROM_BIN comes from the install layout (install.cmake). The
  // program's folder comes from the kernel with its links resolved, so
  // dropping the ".." here cannot lead anywhere else.
  return QDir::cleanPath(programFolder + QLatin1Char('/') +
                         QStringLiteral(VORBELLE_DATA_FROM_BIN));
}

QString FindHelpFile(const QString& startFolder, const QString& programFolder) {
  const auto isFile = [](const QString& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(NativeName(name), ec);
  };
  const QString here = startFolder + QStringLiteral("/vrb.hlp");
  if (isFile(here)) return here;
  const QString installed = InstalledDataFolder(programFolder) + QStringLiteral("/vrb.hlp");
  if (isFile(installed)) return installed;
  return here;
}

}  // namespace vorbelle
