/*
 * Translates between pipe-separated filter strings and the forms Qt's file dialog takes, keeping
 * no state. A dialog converts its whole string with QtNameFilters and can pass a chosen filter on
 * to SingleExtensionOf for its suffix. WithDefaultExtension works on a finished file name instead.
 */
#include "platform/file_filter.h"

#include <QFileInfo>
#include <algorithm>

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
  // The i + 1 bound drops a last description without patterns, so an empty string gives an empty
  // list.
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

QString SingleExtensionOf(const QString& qtFilter) {
  // The last bracket counts, so "Photos (old) (*.PNG)" still gives "PNG".
  const qsizetype open = qtFilter.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !qtFilter.endsWith(QLatin1Char(')'))) return {};
  const QString patterns = qtFilter.mid(open + 1, qtFilter.size() - open - 2).trimmed();
  if (!patterns.startsWith(QStringLiteral("*.")) || patterns.contains(QLatin1Char(' '))) return {};
  const QString ext = patterns.mid(2);
  // "*.*", "*.JP?" and "*.tar.gz" give nothing, as the rest is not one plain extension.
  const bool plain = !ext.isEmpty() && std::none_of(ext.begin(), ext.end(), [](QChar c) {
    return c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('.') ||
           c == QLatin1Char('[');
  });
  return plain ? ext : QString();
}

QString WithDefaultExtension(const QString& fileName, const QString& defaultExt) {
  // A name with any suffix stays as it is, even "page.1"; "page" with "PNG" becomes "page.PNG".
  if (defaultExt.isEmpty() || fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
    return fileName;
  return fileName + QLatin1Char('.') + defaultExt;
}

}  // namespace vorbelle
