/*
 * Lays out a panel as a header, a rule and a body layout that takes command rows one below the
 * other. A row's button and label are both children of the panel, and a click on the label is
 * passed to the button, so callers connect their action to the button alone.
 */
#include "mainapp/runs/ui/panels.h"

#include "mainapp/shell/ui/linklabel.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace runs {

// Red is the lowest byte, the reverse of QRgb: rgb(255, 128, 0) gives 255 + 256 * 128 + 0 = 33023.
unsigned linkColour(const QColor &colour) {
    return static_cast<unsigned>(colour.red()) + 256u * static_cast<unsigned>(colour.green()) +
           65536u * static_cast<unsigned>(colour.blue());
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
    title->setStyleSheet(
        QString("QLabel { background-color: %1; color: white; font-weight: bold; padding: 2px; }")
            .arg(colour.name()));
    layout->addWidget(title);
    header_ = title;
    auto *rule = new QFrame(this);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
    layout->addWidget(rule);
    body_ = new QVBoxLayout;
    body_->setSpacing(4);
    layout->addLayout(body_);
    // The stretch follows the body, so rows added later still gather under the rule.
    layout->addStretch(1);
}

QToolButton *Panel::addCommand(const QString &button, const QString &tooltip, const QString &label,
                               const QString &text) {
    return addCommandRow(button, tooltip, label, text).button;
}

Panel::CommandRow Panel::addCommandRow(const QString &button, const QString &tooltip, const QString &label,
                                       const QString &text) {
    auto *row = new QHBoxLayout;
    auto *b = new QToolButton(this);
    b->setObjectName(button);
    b->setToolTip(tooltip);
    b->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    b->setAutoRaise(true);
    auto *l = new shell::LinkLabel(text, linkColour(colour_), this);
    l->setObjectName(label);
    // click() does nothing on a disabled button, so the label cannot run a command that is
    // switched off.
    l->clicked = [b] { b->click(); };
    row->addWidget(b);
    row->addWidget(l, 1);
    body_->addLayout(row);
    return {b, l};
}

} // namespace runs
