// QuarvoSequencer: the sequence designer.
//
// With the environment variable QUARVO_SEQUENCER_CAPTURE set to a PNG path, the program lays out two cables,
// generates a dipole-dipole sequence with every box answered by its default, saves a picture of its window
// there, writes beside it (path + ".points") where it drew each electrode in window pixels, and ends. The
// end-to-end test reads both.
#include "platform/qt/capture.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprompt.h"
#include "platform/scriptedprompt.h"
#include "sequencer/ui/layoutview.h"
#include "sequencer/ui/seqwindow.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace {

int capture(const QString &path) {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog files;
    quarvo::seq::SequencerWindow window(prompt, files);
    window.askOnClose = false;
    window.show();
    QApplication::processEvents();
    auto &d = window.designer();
    d.insertCable();
    d.cable.ends = {"0.0", "10", "0.0", "47", "10", "0.0"};
    d.insertCable();
    d.surface.types[2] = true;
    d.createSurface();
    // QUARVO_SEQUENCER_FRAME names the work frame to show (cable, grid, electrodes, surface, borehole,
    // quadrupoles, tools, info); the quadrupole list by default.
    const QString frame = qEnvironmentVariable("QUARVO_SEQUENCER_FRAME");
    const QStringList names{"cable",    "grid",        "electrodes", "surface",
                            "borehole", "quadrupoles", "tools",      "info"};
    const int which = names.indexOf(frame);
    d.showFrame(which >= 0 ? static_cast<quarvo::seq::Frame>(which) : quarvo::seq::Frame::Quadrupoles);
    window.refresh();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (!quarvo::saveWidgetPicture(window, path))
        return 2;
    QFile points(path + ".points");
    if (!points.open(QIODevice::WriteOnly | QIODevice::Text))
        return 3;
    QTextStream out(&points);
    QWidget *view = window.layoutView();
    for (size_t e = 1; e < d.screenPoints.size(); ++e) {
        if (!d.screenPresent[e])
            continue;
        const QPoint at = view->mapTo(&window, QPoint(d.screenPoints[e].x, d.screenPoints[e].y));
        out << e << ' ' << at.x() << ' ' << at.y() << '\n';
    }
    out << "quadrupoles " << d.model.quadrupoleList.quadrupoleCount() << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName("QuarvoSequencer");
    const QString target = qEnvironmentVariable("QUARVO_SEQUENCER_CAPTURE");
    if (!target.isEmpty())
        return capture(target);
    quarvo::QtPrompt prompt;
    quarvo::QtFileDialog files;
    quarvo::seq::SequencerWindow window(prompt, files);
    prompt.setParent(&window);
    files.setParent(&window);
    window.show();
    return app.exec();
}
