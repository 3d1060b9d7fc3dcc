// QuarvoViewer: shows the main window, then runs the viewer script named on the command line or shows
// the splash window.
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>

#include "viewer/script/script.h"
#include "viewer/ui/mainframe.h"
#include "viewer/ui/splash.h"

int main(int argc, char *argv[]) {
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quarvo Viewer");
    std::string script;
    for (int i = 1; i < argc; ++i)
        script += (i > 1 ? " " : "") + std::string(argv[i]);
    // A command line that names no readable file ends the program before its window shows.
    if (!script.empty() && !viewerscript::commandLineFileOpens(script)) {
        QMessageBox::critical(nullptr, "Quarvo Viewer",
                              QString::fromLocal8Bit("Can't open the file:\n" +
                                                     QByteArray::fromStdString(viewerscript::commandLineFile(script))));
        return 1;
    }
    MainFrame frame;
    frame.showMaximized();
    frame.raise();
    QTimer::singleShot(0, &frame, [&frame, script] {
        if (!script.empty()) {
            viewerscript::executeScript(script, false, frame);
        } else {
            SplashScreenDialog splash(3000, &frame);
            splash.exec();
        }
    });
    return app.exec();
}
