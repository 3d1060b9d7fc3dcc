#include "mainapp/shell/ui/dialogreturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace shell {

namespace {

// The window and its owners out of the minimised state, owners first, then the innermost modal window in
// front: a box asked over a dialog stays above it.
void bringBack(QWidget *window) {
    if (!window->isVisible())
        return; // closed before the event loop came round
    for (QWidget *w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = window;
    front->raise();
    front->activateWindow();
}

} // namespace

DialogReturn::DialogReturn(QObject *parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

DialogReturn::~DialogReturn() {
    qApp->removeEventFilter(this);
}

bool DialogReturn::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::WindowStateChange || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    // Restored on the next turn: the window system is still in the middle of the minimise now. The timer
    // goes with the window when the window is closed and deleted first.
    if (window->isWindow() && window->isModal() && window->isMinimized())
        QTimer::singleShot(0, window, [window] { bringBack(window); });
    return false;
}

} // namespace shell
