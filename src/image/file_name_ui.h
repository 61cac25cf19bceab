#pragma once
// File names between their bytes and the windows' QStrings, and the core's
// file-name rules for those QStrings. A name on Linux is bytes, not text:
// QFile::decodeName makes every byte that is not UTF-8 a U+FFFD, and
// encodeName gives other bytes back, which name another file or none. The
// windows carry a name as NameFromNative makes it, which gives its bytes back
// whole, and show it as ShownName makes it.

#include <QString>
#include <string>
#include <string_view>

#include "image/file_name.h"

namespace vorbelle {

// A file name's bytes as a QString that NativeName turns back into the same
// bytes: UTF-8 is decoded, and each byte that is not part of UTF-8 becomes a
// character of its own, U+DC80 + the byte (a lone surrogate, which no UTF-8
// decodes to), so that two names are never one QString.
QString NameFromNative(std::string_view bytes);

// The bytes of a name made by NameFromNative; of any other QString, its UTF-8.
std::string NativeName(const QString& name);

// The name as the user sees it: each byte that is not UTF-8 shows as U+FFFD.
QString ShownName(const QString& name);

// The folder the program runs in.
QString CurrentFolderName();
// The folder that holds the program.
QString ProgramFolderName();

// A name a file dialog chose, in the letters the dialog shows, where every
// byte it could not decode is a U+FFFD: the file in the folder it stands for.
struct ChosenName {
  QString Name;   // as NameFromNative makes it; empty when Alike > 1
  int Alike = 0;  // files of one folder that show as the chosen one, when more than one
  QString Folder;  // that folder
};
ChosenName NameOfChosenFile(const QString& chosen);

inline QString NamePartOf(const QString& path) {
  return NameFromNative(NamePart(NativeName(path)));
}

inline QString ExtensionPartOf(const QString& path) {
  return NameFromNative(ExtensionOf(NativeName(path)));
}

inline QString WithExtensionOf(const QString& path, const QString& ext) {
  return NameFromNative(WithExtension(NativeName(path), NativeName(ext)));
}

}  // namespace vorbelle
