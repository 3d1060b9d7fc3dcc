#include "mainapp/runs/ui/panels.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace runs {

LinkLabel::LinkLabel(const QString &text, const QColor &panelColour, QWidget *parent)
    : QLabel(text, parent), colour_(panelColour) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    highlight(false);
}

void LinkLabel::highlight(bool on) {
    // Only the enabled colours change: a disabled label keeps the style's grey text.
    QPalette p = palette();
    const QColor back = on ? colour_
                           : parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(240, 240, 240);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, back);
        p.setColor(group, QPalette::WindowText, on ? Qt::white : Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, back);
    setPalette(p);
    // Only the lit label paints its own background; otherwise whatever lies behind it shows.
    setAutoFillBackground(on);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && isEnabled())
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::enterEvent(QEvent *event) {
    highlight(isEnabled());
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event) {
    highlight(false);
    QLabel::leaveEvent(event);
}

Panel::Panel(const QString &objectName, const QString &header, const QColor &colour, QWidget *parent)
    : QFrame(parent), colour_(colour) {
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto *title = new QLabel(header, this);
    title->setObjectName(objectName + "Header");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QString("QLabel { background-color: %1; color: white; font-weight: bold; padding: 2px; }")
                             .arg(colour.name()));
    layout->addWidget(title);
    auto *rule = new QFrame(this);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
    layout->addWidget(rule);
    body_ = new QVBoxLayout;
    body_->setSpacing(4);
    layout->addLayout(body_);
    layout->addStretch(1);
}

QToolButton *Panel::addCommand(const QString &button, const QString &tooltip, const QString &label,
                               const QString &text) {
    auto *row = new QHBoxLayout;
    auto *b = new QToolButton(this);
    b->setObjectName(button);
    b->setToolTip(tooltip);
    b->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    b->setAutoRaise(true);
    auto *l = new LinkLabel(text, colour_, this);
    l->setObjectName(label);
    connect(l, &LinkLabel::clicked, b, &QToolButton::click);
    row->addWidget(b);
    row->addWidget(l, 1);
    body_->addLayout(row);
    return b;
}

} // namespace runs
