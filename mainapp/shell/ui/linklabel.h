// The link label of the work forms' command panels. The widgets that several work forms share (import, mesh,
// runs, quality control) live here beside the shell's windows: every form's Qt library already builds on the
// shell's, and a widget that no single part owns is part of the frame they all sit in.
#pragma once

#include <QLabel>

#include <functional>

namespace shell {

// An underlined link label that runs its command on a click and shows the panel's highlight (white on the
// link colour) while the pointer is inside it, 15 twips (1 pixel) clear of its right and bottom edges.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString &text, unsigned colour, QWidget *parent = nullptr);
    std::function<void()> clicked;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void highlight(bool on);
    unsigned colour_;
};

} // namespace shell
