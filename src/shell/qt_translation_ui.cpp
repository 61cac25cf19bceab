/*
 * Looks for Qt's Greek catalogue beside the program, then in the installed data folder, and loads
 * it into the application.
 */
#include "shell/qt_translation_ui.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/help_file_ui.h"

namespace vorbelle {

QString FindQtTranslation(const QString& programFolder) {
  const QString name = QStringLiteral("/translations/qtbase_el.qm");
  for (const QString& folder : {programFolder, InstalledDataFolder(programFolder)})
    if (QFileInfo(folder + name).isFile()) return folder + name;
  return {};
}

bool InstallQtGreek(const QString& catalogue) {
  // Set before the catalogue is tried, so the Greek locale stays even when the result is false.
  QLocale::setDefault(QLocale(QLocale::Greek, QLocale::Greece));
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (catalogue.isEmpty() || !translator->load(catalogue) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace vorbelle
