#pragma once
// Where the program finds its help file, vrb.hlp.

#include <QString>

namespace vorbelle {

// The folder an installed program keeps its data in (<prefix>/share/vorbelle
// beside <prefix>/bin), from the folder that holds the program.
QString InstalledDataFolder(const QString& programFolder);

// The help file of the folder the program was started in when it has one,
// else the installed one when that exists, else the start folder's name
// again, so that the missing file's message names the place looked at first.
QString FindHelpFile(const QString& startFolder, const QString& programFolder);

}  // namespace vorbelle
