#include "platform/vrkmanager/ui/runrequests.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace vrkmanagerui {

QString desktopDisplay() {
    return "wayland=" + qEnvironmentVariable("WAYLAND_DISPLAY") + " x11=" + qEnvironmentVariable("DISPLAY");
}

QString serverName(const QString &managerPath, const QString &display, const QString &runtimeFolder) {
    // A name in the shared temporary folder could be taken first by another user's socket, which would then
    // be handed the runs; the runtime folder is the user's alone.
    if (runtimeFolder.isEmpty())
        return {};
    const QByteArray key = managerPath.toUtf8() + '\n' + display.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return QDir(runtimeFolder)
        .filePath(QString("QuarvoVRKmanager-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(16))));
}

bool handOver(const QString &name, const QStringList &request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << request;
    socket.write(block);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < 2 && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith("OK");
}

RequestServer::RequestServer(const QString &name, std::function<bool(const QStringList &)> take,
                             QObject *parent)
    : QObject(parent), server_(new QLocalServer(this)), take_(std::move(take)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        // A manager that ended without closing its socket leaves the name behind; nobody answers on it.
        QLocalServer::removeServer(name);
        server_->listen(name);
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QDataStream in(socket);
                in.startTransaction();
                QStringList request;
                in >> request;
                if (!in.commitTransaction())
                    return; // more to come
                socket->write(take_(request) ? "OK" : "NO");
                socket->flush();
            });
        }
    });
}

bool RequestServer::listening() const {
    return server_->isListening();
}

} // namespace vrkmanagerui
