// One batch manager per user and installation: a second start hands its run to the manager whose window is
// open, over a local socket, and ends; when none listens it opens the window itself.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;

namespace vrkui {

// The socket's name: the user and the manager's own path, so that only a manager of the same
// installation takes the run.
QString serverName(const QString &managerPath);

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

} // namespace vrkui
