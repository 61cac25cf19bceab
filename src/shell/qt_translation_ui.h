#pragma once
// Qt's own texts (its dialogs, context menus, standard buttons and title
// bars) in Greek, from the program's catalogue.

#include <QString>

namespace vorbelle {

// The compiled catalogue of Qt's texts: the one in translations/ beside the
// program (a build tree) when it is there, else the installed one, else an
// empty name.
QString FindQtTranslation(const QString& programFolder);

// Makes Qt's widgets speak and write Greek: Greek becomes the default locale
// (the file dialog's dates, sizes and file types follow it) and the catalogue
// is loaded into the application, which must exist; call it before any
// window is made. False when the catalogue cannot be loaded: Qt's texts then
// stay English.
bool InstallQtGreek(const QString& catalogue);

}  // namespace vorbelle
