#include "platform/file_filter.h"

#include <QFileInfo>

namespace vorbelle {

QStringList QtNameFilters(const QString& vclFilter) {
  QStringList result;
  const QStringList parts = vclFilter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                 .join(QLatin1Char(' '));
    const QString suffix = QStringLiteral("(%1)").arg(patterns);
    result << (description.endsWith(suffix) ? description
                                             : QStringLiteral("%1 %2").arg(description, suffix));
  }
  return result;
}

QString WithDefaultExtension(const QString& fileName, const QString& defaultExt) {
  if (defaultExt.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
    return fileName;
  return fileName + QLatin1Char('.') + defaultExt;
}

}  // namespace vorbelle
