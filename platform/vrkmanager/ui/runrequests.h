// One batch manager per user, desktop and installation: a second start on the same desktop hands its run to
// the manager whose window is open there, over a local socket, and ends; when none listens it opens the
// window itself.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace vrkmanagerui {

// The desktop the manager shows on: its Wayland and X displays ("wayland-0", ":1"); two logins of one user
// have different ones.
QString desktopDisplay();

// The socket's full path: in the user's private runtime folder, named by the user, the desktop's display
// and the manager's own path, so that only a manager of the same installation on the same desktop takes
// the run. Empty when there is no runtime folder: each start then keeps its run in a window of its own.
QString serverName(const QString &managerPath, const QString &display, const QString &runtimeFolder);

// Hands the request (engine, script, mode word) to a listening manager; true when it took it.
bool handOver(const QString &name, const QStringList &request, int timeoutMs = 3000);

// Listens for requests; each is given to `take`, and answered "OK" when it returns true.
class RequestServer : public QObject {
    Q_OBJECT
public:
    RequestServer(const QString &name, std::function<bool(const QStringList &)> take,
                  QObject *parent = nullptr);
    bool listening() const;

private:
    QLocalServer *server_ = nullptr;
    std::function<bool(const QStringList &)> take_;
};

} // namespace vrkmanagerui
