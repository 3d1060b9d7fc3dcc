// The work forms' panels: a coloured header over a rule line, and commands offered twice, as a small picture
// button and as an underlined link label beside it whose click runs the button. While the pointer is inside
// a link label it shows the panel's colour with white text.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

class QVBoxLayout;

namespace runs {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &text, const QColor &panelColour, QWidget *parent = nullptr);
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void highlight(bool on);
    QColor colour_;
};

// A borderless panel that opens with its header.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString &objectName, const QString &header, const QColor &colour, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return body_; }
    QColor colour() const { return colour_; }
    // Adds a command row: the picture button (object name `button`, tooltip) and the link label (object
    // name `label`, text). Returns the button; the label's click runs it.
    QToolButton *addCommand(const QString &button, const QString &tooltip, const QString &label,
                            const QString &text);

private:
    QVBoxLayout *body_;
    QColor colour_;
};

} // namespace runs
