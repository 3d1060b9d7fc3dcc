#include "mainapp/qc/ui/windowsupport.h"

#include "mainapp/qc/ui/context.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>

namespace qcui {

void closeThroughProject(QcContext &context, QCloseEvent *event) {
    if (!context.open || !context.session.isOpen()) {
        event->accept();
        return;
    }
    event->ignore();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *action = top->findChild<QAction *>("cmdCloseProject")) {
            QMetaObject::invokeMethod(
                action, [action] { action->trigger(); }, Qt::QueuedConnection);
            return;
        }
}

} // namespace qcui
