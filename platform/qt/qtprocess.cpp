/*
 * Launches a program as a detached process after converting its strings from UTF-8; the result
 * tells whether the launch succeeded, not how the program ends.
 */
#include "platform/qt/qtprocess.h"

#include <QProcess>
#include <QStringList>

namespace quarvo {

bool QtProcessStarter::start(const std::string &program, const std::vector<std::string> &args,
                             const std::string &workingFolder) {
    QStringList list;
    for (const auto &a : args)
        list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(program), list,
                                   QString::fromStdString(workingFolder));
}

} // namespace quarvo
