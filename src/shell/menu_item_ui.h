#pragma once
// Adding an item with its UTF-8 caption and shortcut to a menu.

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace vorbelle {

inline QAction* AddMenuItem(QMenu* menu, const char* caption, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

}  // namespace vorbelle
