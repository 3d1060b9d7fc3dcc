// BusyCursor: the busy pointer over the application while an object of it lives; every way out of the
// scope restores the normal pointer.
#pragma once

#include <QApplication>
#include <QCursor>

namespace quarvo {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace quarvo
