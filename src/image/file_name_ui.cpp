/*
 * Converts file names between the bytes of the file system and QString without losing bytes that
 * are not UTF-8. NameFromNative hides such a byte in a lone low surrogate and NativeName turns it
 * back, while ShownName makes a copy fit for display that cannot be turned back. NameOfChosenFile
 * starts from text already damaged that way and searches the folders for the entry it came from.
 */
#include "image/file_name_ui.h"

#include <dirent.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <filesystem>
#include <system_error>
#include <vector>

#include "image/utf8.h"

namespace vorbelle {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte of 0x80..0xFF
constexpr QChar kShownReplacement(char16_t(0xFFFD));

// A low surrogate after a high one is half of a real character, not a hidden byte.
bool IsEscapedByte(const QString& name, qsizetype i) {
  const char16_t u = name[i].unicode();
  return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The entries of a folder, as bytes; empty when it cannot be read.
std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

QString NameFromNative(std::string_view bytes) {
  QString name;
  name.reserve(qsizetype(bytes.size()));
  for (size_t at = 0; at < bytes.size();) {
    const Utf8Character c = DecodeUtf8(bytes.substr(at));
    if (!c.Valid) {
      // The byte 0xE9, when invalid, becomes U+DCE9. Valid UTF-8 cannot encode a surrogate, so the
      // two do not collide.
      name += QChar(char16_t(kEscapeBase + uint8_t(bytes[at])));
    } else if (QChar::requiresSurrogates(c.CodePoint)) {
      name += QChar(QChar::highSurrogate(c.CodePoint));
      name += QChar(QChar::lowSurrogate(c.CodePoint));
    } else {
      name += QChar(char16_t(c.CodePoint));
    }
    at += c.Length;
  }
  return name;
}

std::string NativeName(const QString& name) {
  std::string bytes;
  bytes.reserve(size_t(name.size()));
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar u = name[i];
    if (IsEscapedByte(name, i)) {
      bytes += char(uint8_t(u.unicode() - kEscapeBase));
    } else if (u.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(u, name[i + 1]));
      ++i;
    } else {
      // A surrogate that is neither paired nor a hidden byte has no UTF-8 form.
      AppendUtf8(bytes, u.isSurrogate() ? ReplacementCharacter : u.unicode());
    }
  }
  return bytes;
}

QString ShownName(const QString& name) {
  QString shown = name;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
      ++i;  // a character beyond U+FFFF
    } else if (shown[i].isSurrogate()) {
      // Replaces one unit with one unit, so positions in the name stay the same.
      shown[i] = kShownReplacement;
    }
  }
  return shown;
}

QString CurrentFolderName() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? QString() : NameFromNative(folder.native());
}

QString ProgramFolderName() {
  std::error_code ec;
  // Reading the link gives the folder's raw bytes; Qt's own answer is only the fallback.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? QCoreApplication::applicationDirPath() : NameFromNative(program.parent_path().native());
}

ChosenName NameOfChosenFile(const QString& chosen) {
  ChosenName result;
  std::string native;
  const QStringList parts = chosen.split(QLatin1Char('/'));
  // Goes from the left, as each folder must be known by its real bytes before its entries can be
  // read. An absolute path has an empty first part, which puts the leading slash into native.
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (i > 0) native += '/';
    if (!part.contains(kShownReplacement)) {
      native += NativeName(part);
      continue;
    }
    // The dialog decoded the folder's names as QFile does; the entries that
    // give this text are the files it may stand for.
    const std::string folder = i == 0 ? "." : native == "/" ? "/" : native.substr(0, native.size() - 1);
    std::vector<std::string> alike;
    for (const std::string& entry : EntriesOf(folder))
      if (QFile::decodeName(QByteArray::fromStdString(entry)) == part) alike.push_back(entry);
    // Several entries show the same text, so no choice is made: Name stays unset, and Alike and
    // Folder report how many and where.
    if (alike.size() > 1) {
      result.Alike = int(alike.size());
      result.Folder = NameFromNative(folder);
      return result;
    }
    // A name typed with a U+FFFD of its own, or the one file that shows so.
    native += alike.empty() ? NativeName(part) : alike.front();
  }
  result.Name = NameFromNative(native);
  return result;
}

}  // namespace vorbelle
