/*
 * Holds back the start-up project by polling the window from a 25 ms timer. A tick counts when the
 * window is exposed and its area has the size of the tick before; otherwise the count returns to
 * zero. Four counted ticks in a row, or three seconds in all, end the wait.
 */
#include "mainapp/app/startup.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QTimer>
#include <QWindow>
#include <memory>

void openWhenShown(shell::MainWindow &window, const StartRequest &request, std::function<void()> done) {
    constexpr int kTickMs = 25, kSteadyTicks = 4, kLongestWaitMs = 3000;
    auto *timer = new QTimer(&window);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto lastSize = std::make_shared<QSize>();
    auto steady = std::make_shared<int>(0);
    // Capturing by value copies the request, so a caller may pass a temporary.
    QObject::connect(timer, &QTimer::timeout, &window, [=, &window] {
        const bool shown = window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
        const QSize size = window.area()->size();
        *steady = shown && size == *lastSize ? *steady + 1 : 0;
        *lastSize = size;
        if (*steady < kSteadyTicks && clock->elapsed() < kLongestWaitMs)
            return;
        timer->stop();
        // Deleting at once would destroy this running lambda, which the timer's connection owns.
        timer->deleteLater();
        if (!request.projectKind.empty())
            window.newProject(request.projectKind);
        if (!request.dataFile.empty() && window.session().isOpen())
            window.session().loadDataFile(request.dataFile);
        if (done)
            done();
    });
    timer->start(kTickMs);
}
