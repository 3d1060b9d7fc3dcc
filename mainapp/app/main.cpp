// Quarvo64: the main program. Wires the main window to the desktop's services.
//   --project inversion|survey   open a project of that kind at start
//   --data FILE                  then load that data file into the project
//   --capture PNG                then save a picture of the main window and end
#include "mainapp/app/projectwindows.h"
#include "mainapp/app/startup.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "platform/qt/capture.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprocess.h"
#include "platform/qt/qtprompt.h"
#include "platform/settings/inistore.h"

#include <QApplication>
#include <QColorDialog>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Both names must be set before the data folder is asked for below, because Qt builds the
    // AppLocalDataLocation path from them.
    QApplication::setApplicationName("Quarvo64");
    QApplication::setOrganizationName("Quarvo");

    QCommandLineParser parser;
    const QCommandLineOption project("project", "Project to open: inversion or survey.", "kind");
    const QCommandLineOption capture("capture", "Picture of the main window to save.", "png");
    const QCommandLineOption data("data", "Data file to load into the opened project.", "file");
    parser.addOptions({project, data, capture});
    // An unknown option or a missing value ends the program here with an error message, so the
    // code below works on a valid command line.
    parser.process(app);

    quarvo::QtPrompt prompt;
    quarvo::QtFileDialog dialog;
    quarvo::IniStore paths(quarvo::IniStore::defaultPath("Quarvo64"));
    quarvo::QtProcessStarter starter;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString programFolder = QCoreApplication::applicationDirPath();

    // The project session outlives the main window, which only observes and calls it.
    shell::ProjectSession session(shell::SessionServices{prompt,
                                                         dialog,
                                                         paths,
                                                         starter,
                                                         programFolder.toStdString(),
                                                         dataFolder.toStdString(),
                                                         {},
                                                         QUARVO_VERSION_MAJOR,
                                                         QUARVO_VERSION_MINOR,
                                                         QUARVO_VERSION_PATCH});
    shell::Services services{
        // The colour dialog: a cancel keeps the colour as it was.
        [](unsigned current) -> std::optional<unsigned> {
            const QColor start = shell::workspaceColor(current);
            const QColor c = QColorDialog::getColor(start, QApplication::activeWindow());
            if (!c.isValid())
                return std::nullopt;
            // The colour is packed with red in the lowest byte, then green, then blue: red 255,
            // green 128 and blue 0 give 255 + 128 * 256 = 33023.
            return unsigned(c.red()) | unsigned(c.green()) << 8 | unsigned(c.blue()) << 16;
        },
        [](const std::string &path) {
            return quarvo::showHelp(QString::fromStdString(path)) != quarvo::HelpShown::Missing;
        },
        {QDir::cleanPath(programFolder + "/..").toStdString(), QDir::homePath().toStdString(), "/opt",
         "/usr/local"},
        makeProjectWindows};
    shell::MainWindow window(session, services);
    // The session needs both of these and the window needs the session, so the window can be
    // handed to them only after all are built.
    prompt.setParent(&window);
    dialog.setParent(&window);

    // Qt emits this signal when the desktop's session manager asks programs to save their data.
    // With the window as context, the connection goes when the window does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.quitFromCode(); });
    window.showMaximized();
    StartRequest start;
    // Any value other than "survey" opens Data Inversion. Without the option the kind stays empty,
    // no project is opened, and openWhenShown then skips the data file as well.
    if (parser.isSet(project))
        start.projectKind = parser.value(project) == "survey" ? "Survey Design" : "Data Inversion";
    if (parser.isSet(data))
        start.dataFile = parser.value(data).toStdString();
    // This callback runs from the event loop started below, while main is still inside exec, so
    // its references to main's locals remain valid.
    openWhenShown(window, start, [&window, &parser, &capture] {
        if (!parser.isSet(capture))
            return;
        const QString png = parser.value(capture);
        // The file name is copied because the timer fires after the callback has returned. The
        // number passed to exit becomes exec's result and so the program's exit code.
        QTimer::singleShot(800, &window, [&window, png] {
            QApplication::exit(quarvo::saveWidgetPicture(window, png) ? 0 : 1);
        });
    });
    return app.exec();
}
