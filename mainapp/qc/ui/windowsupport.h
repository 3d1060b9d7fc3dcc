// What the quality-control windows share: closing a project window through its own close box asks the main
// window to close the project (with its question), and the link labels of the command panels.
#pragma once

#include <QLabel>

#include <functional>
#include <optional>
#include <string>

class QCloseEvent;

namespace shell {
class ProjectSession;
}

namespace qcui {

class QcContext;

// Accepts the close when the project is already closing; otherwise asks the main window to close the
// project and keeps the window open (the main window closes it on Yes).
void closeThroughProject(QcContext &context, QCloseEvent *event);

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

} // namespace qcui
