// Qt tests: waiting on a condition while the event loop runs, so that timers and queued signals are served.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace quarvo {

// Lets the event loop run until the condition holds, at most `ms` milliseconds.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace quarvo
