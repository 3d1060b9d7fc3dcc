// The way back from a minimised modal dialog. Some window managers draw minimise buttons on every dialog,
// whatever its flags ask for, and minimise the dialog's owner together with it; the owner is blocked by the
// dialog, and without a task bar nothing on the screen brings either back. The main window therefore keeps
// one DialogReturn for the program's life.
#pragma once

#include <QObject>

class QWidget;

namespace shell {

// Watches the windows of the whole application. When a modal window turns minimised, on its own or with its
// owner, the window comes back on the next turn of the event loop with every window that owns it, each in
// the state it had (a maximised main window stays maximised), and the innermost modal window is raised and
// given the focus. Windows that block nothing are left as the user set them.
class DialogReturn : public QObject {
public:
    explicit DialogReturn(QObject *parent);
    ~DialogReturn() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace shell
