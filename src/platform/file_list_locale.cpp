#include "platform/file_list_locale.h"

#include <QFileSystemModel>
#include <QLocale>

namespace vorbelle {

namespace {

// The columns of QFileSystemModel.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

}  // namespace

QVariant FileListInDefaultLocale::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (!files || role != Qt::DisplayRole ||
      (index.column() != kSizeColumn && index.column() != kDateColumn))
    return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  if (index.column() == kDateColumn)
    return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  // Folders and drives have no size; the model shows them blank.
  if (files->isDir(source)) return QIdentityProxyModel::data(index, role);
  return QLocale().formattedDataSize(files->size(source));
}

}  // namespace vorbelle
