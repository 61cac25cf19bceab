#pragma once
// The core's file-name rules for the windows' QStrings.

#include <QString>

#include "image/file_name.h"

namespace vorbelle {

inline QString NamePartOf(const QString& path) {
  return QString::fromStdString(std::string(NamePart(path.toStdString())));
}

inline QString ExtensionPartOf(const QString& path) {
  return QString::fromStdString(std::string(ExtensionOf(path.toStdString())));
}

inline QString WithExtensionOf(const QString& path, const QString& ext) {
  return QString::fromStdString(WithExtension(path.toStdString(), ext.toStdString()));
}

}  // namespace vorbelle
