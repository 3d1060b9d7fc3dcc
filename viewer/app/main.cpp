// QuarvoViewer: shows the main window maximised, then runs the viewer script or opens the viewer data
// file named on the command line, or shows the splash window.
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>
#include <QWindow>

#include "viewer/script/script.h"
#include "viewer/ui/mainframe.h"
#include "viewer/ui/splash.h"

namespace {

// Shows the frame maximised and returns once the window manager has given it its size: a script's
// captures and panel fractions use the size of the view. Without a window manager the frame takes
// the screen's free area itself.
void showMaximisedAndSettle(MainFrame &frame) {
    if (QScreen *screen = QGuiApplication::primaryScreen())
        frame.setGeometry(screen->availableGeometry());
    frame.showMaximized();
    frame.raise();
    QElapsedTimer clock, steady;
    clock.start();
    steady.start();
    QSize last = frame.size();
    // The size is settled when the window is exposed and it has not changed for a quarter second.
    while (clock.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (frame.size() != last) {
            last = frame.size();
            steady.restart();
        }
        const bool exposed = frame.windowHandle() && frame.windowHandle()->isExposed();
        if (exposed && steady.elapsed() >= 250)
            break;
        QThread::msleep(10);
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quarvo Viewer");
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    const viewerscript::CommandLineUse use = viewerscript::commandLineUse(commandLine);
    const QString file =
        QString::fromLocal8Bit(QByteArray::fromStdString(viewerscript::commandLineFile(commandLine)));
    // A command line that names no script or data file, or no readable file, ends the program before its
    // window shows.
    if (use == viewerscript::CommandLineUse::Refuse) {
        QMessageBox::critical(nullptr, "Quarvo Viewer",
                              "Can't open the file:\n" + file +
                                  "\nThe viewer opens a viewer script (.vsk) or a viewer data file (.vwer).");
        return 1;
    }
    if (use != viewerscript::CommandLineUse::Nothing && !viewerscript::commandLineFileOpens(commandLine)) {
        QMessageBox::critical(nullptr, "Quarvo Viewer", "Can't open the file:\n" + file);
        return 1;
    }
    MainFrame frame;
    showMaximisedAndSettle(frame);
    QTimer::singleShot(0, &frame, [&frame, commandLine, use] {
        switch (use) {
        case viewerscript::CommandLineUse::RunScript:
            viewerscript::executeScript(commandLine, /*changingData=*/false, frame);
            break;
        case viewerscript::CommandLineUse::OpenDataFile:
            frame.openPath(viewerscript::commandLineFile(commandLine));
            break;
        default: {
            SplashScreenDialog splash(3000, &frame);
            splash.exec();
        }
        }
    });
    return app.exec();
}
