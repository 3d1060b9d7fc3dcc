/*
 * Finds files beside the running program and starts an external opener on a document. The opener's
 * name is read at each call, so a changed environment applies at once.
 */
#include "platform/qt/opener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace quarvo {

QString besideProgram(const QString &fileName) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
}

bool openDocument(const QString &path) {
    if (!QFileInfo(path).isFile())
        return false;
    QString opener = qEnvironmentVariable("QUARVO_OPENER");
    if (opener.isEmpty())
        opener = QStringLiteral("xdg-open");
    return QProcess::startDetached(opener, {path});
}

} // namespace quarvo
