#pragma once
// The file dialog's list with its sizes and dates in the program's locale.

#include <QIdentityProxyModel>

namespace vorbelle {

// Qt's file system model writes sizes and modification times in the locale
// of the system ("100 bytes", "25 Dec 2026" on most machines), whatever the
// program's; the file dialog shows its model through this proxy, which
// writes them as the default locale does (Greek, see InstallQtGreek).
class FileListInDefaultLocale : public QIdentityProxyModel {
  Q_OBJECT

 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The size and date columns' text in the default locale; all else as the
  // file system model gives it.
  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace vorbelle
