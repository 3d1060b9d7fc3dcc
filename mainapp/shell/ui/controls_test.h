// The tests reach the main window's menu entries and toolbar buttons by their object names.
#pragma once

#include <QAction>
#include <QString>
#include <QWidget>

namespace shell {

inline QAction *control(const QWidget &window, const QString &name) {
    return window.findChild<QAction *>(name);
}

} // namespace shell
