// A stand-in for the desktop's opener in tests: a small script, named through QUARVO_OPENER, that writes
// down each path it is asked to open. Leaving the scope restores the opener that was set before.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace quarvo::testing {

class RecordingOpener {
public:
    RecordingOpener()
        : before_(qgetenv("QUARVO_OPENER")), hadBefore_(qEnvironmentVariableIsSet("QUARVO_OPENER")) {
        const QString script = dir_.filePath("opener.sh");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log() + "'\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("QUARVO_OPENER", script.toUtf8());
    }
    ~RecordingOpener() {
        if (hadBefore_)
            qputenv("QUARVO_OPENER", before_);
        else
            qunsetenv("QUARVO_OPENER");
    }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    // The paths opened so far; waits up to two seconds for the first, since the opener runs detached.
    QStringList opened() const {
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(log()) && clock.elapsed() < 2000)
            QThread::msleep(20);
        QThread::msleep(50);
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString log() const { return dir_.filePath("opened.txt"); }

    QTemporaryDir dir_;
    QByteArray before_;
    bool hadBefore_;
};

// Points QUARVO_OPENER at a program that does not exist, so that starting the opener fails.
class MissingOpener {
public:
    MissingOpener() { qputenv("QUARVO_OPENER", "/nonexistent/quarvo-opener"); }
    ~MissingOpener() { qunsetenv("QUARVO_OPENER"); }
};

} // namespace quarvo::testing
