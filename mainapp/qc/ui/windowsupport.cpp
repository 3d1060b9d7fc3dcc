#include "mainapp/qc/ui/windowsupport.h"

#include "mainapp/qc/ui/context.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QStyle>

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

int lineEditWidthFor(const QLineEdit &box, const QString &text) {
    // The gap that a line edit keeps on each side of its text, inside its frame.
    constexpr int kLineEditMargin = 4;
    const int frame = box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    return box.fontMetrics().horizontalAdvance(text) + 2 * kLineEditMargin + 2 * frame;
}

} // namespace qcui
