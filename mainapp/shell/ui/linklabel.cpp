#include "mainapp/shell/ui/linklabel.h"

#include <QMouseEvent>

namespace shell {

LinkLabel::LinkLabel(const QString &text, unsigned colour, QWidget *parent)
    : QLabel(text, parent), colour_(colour) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::highlight(bool on) {
    on = on && isEnabled();
    // Only the enabled colours change: a disabled label keeps the style's grey text. Only the lit label
    // paints its own background; otherwise whatever lies behind it shows.
    QPalette p = palette();
    const QColor link(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF);
    const QColor back = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : link;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, on ? link : back);
        p.setColor(group, QPalette::WindowText, on ? Qt::white : Qt::black);
    }
    setPalette(p);
    setAutoFillBackground(on);
}

void LinkLabel::mouseMoveEvent(QMouseEvent *event) {
    highlight(event->x() > 0 && event->x() < width() - 1 && event->y() > 0 && event->y() < height() - 1);
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event) {
    highlight(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && clicked)
        clicked();
}

} // namespace shell
