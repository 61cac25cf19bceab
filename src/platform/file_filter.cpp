#include "platform/file_filter.h"

#include <QFileInfo>

namespace vorbelle {

namespace {

// "*.*" means every file, as it does on Windows; Qt's glob would ask for a dot
// in the name and hide "readme".
QString QtPattern(const QString& pattern) {
  return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

}  // namespace

QStringList QtNameFilters(const QString& vclFilter) {
  QStringList result;
  const QStringList parts = vclFilter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = QtPattern(pattern.trimmed());
    const QString suffix = QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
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
