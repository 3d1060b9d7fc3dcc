#include "mainapp/qc/ui/windowsupport.h"

#include "mainapp/qc/ui/context.h"

#include <QCloseEvent>

namespace qcui {

void closeThroughProject(QcContext &context, QCloseEvent *event) {
    if (!context.open || !context.session.isOpen()) {
        event->accept();
        return;
    }
    event->ignore();
    if (context.host)
        context.host->closeProjectLater();
}

} // namespace qcui
