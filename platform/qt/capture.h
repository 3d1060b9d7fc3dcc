// Saving a picture of a window, for tests and for the programs' capture options.
#pragma once

#include <QString>
#include <QWidget>

namespace quarvo {

// Renders the widget with its children into a PNG (or any format the name's ending selects).
inline bool saveWidgetPicture(QWidget &widget, const QString &path) {
    return widget.grab().save(path);
}

} // namespace quarvo
