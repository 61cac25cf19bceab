#pragma once
// Conversion of "Desc|*.A;*.B|Desc2|*.C" filters to Qt's name filter list.

#include <QStringList>

namespace vorbelle {

// One Qt name filter per description/pattern pair: "Desc (*.A *.B)". A
// description that already ends in exactly its patterns is not repeated;
// "*.*" becomes "*", every file.
QStringList QtNameFilters(const QString& vclFilter);

// The extension a Qt name filter stands for when it lists exactly one
// pattern of the form "*.EXT" ("PNG (*.PNG)" gives "PNG"); "" otherwise.
QString SingleExtensionOf(const QString& qtFilter);

// The default suffix a save dialog would append: DefaultExt, or "".
QString WithDefaultExtension(const QString& fileName, const QString& defaultExt);

}  // namespace vorbelle
