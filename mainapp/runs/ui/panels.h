// The work forms' panels: a coloured header over a rule line, and commands offered twice, as a small picture
// button and as an underlined link label beside it whose click runs the button (the link label of the
// quality-control windows, lit in the panel's colour while the pointer is inside it).
#pragma once

#include <QColor>
#include <QFrame>
#include <QToolButton>

class QVBoxLayout;

namespace runs {

// The colour value of the link labels (red + 256 green + 65536 blue).
unsigned linkColour(const QColor &colour);

// A borderless panel that opens with its header.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString &objectName, const QString &header, const QColor &colour, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return body_; }
    QColor colour() const { return colour_; }
    QWidget *header() const { return header_; }
    // Adds a command row: the picture button (object name `button`, tooltip) and the link label (object
    // name `label`, text). Returns the button; the label's click runs it.
    QToolButton *addCommand(const QString &button, const QString &tooltip, const QString &label,
                            const QString &text);
    // The same, returning the label too.
    struct CommandRow {
        QToolButton *button = nullptr;
        QWidget *label = nullptr;
    };
    CommandRow addCommandRow(const QString &button, const QString &tooltip, const QString &label,
                             const QString &text);

private:
    QWidget *header_;
    QVBoxLayout *body_;
    QColor colour_;
};

} // namespace runs
