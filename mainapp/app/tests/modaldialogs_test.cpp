// Modal dialogs of the program minimised as a window manager that draws minimise buttons on dialogs does it:
// the dialog and every window of its family go at once. The dialog comes back with the main window, still
// maximised, and the innermost box stays in front.
#include "mainapp/app/projectwindows.h"
#include "mainapp/shell/ui/controls_test.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/qt/qtprompt.h"
#include "platform/settings/inistore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace shell;

namespace {

struct NoStart : quarvo::ProcessStarter {
    bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
        return false;
    }
};

// The program with its real boxes, a Data Inversion project and its import workspace open, as File > Import
// Field Data leaves it.
struct Program {
    QTemporaryDir dir;
    quarvo::QtPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{dir.filePath("Quarvo64.ini").toStdString()};
    NoStart starter;
    ProjectSession session{SessionServices{prompt,
                                           dialog,
                                           paths,
                                           starter,
                                           dir.path().toStdString(),
                                           dir.filePath("data").toStdString(),
                                           {},
                                           1,
                                           0,
                                           0}};
    MainWindow window{session, Services{{}, {}, {}, makeProjectWindows}};

    Program() {
        prompt.setParent(&window);
        window.showMaximized();
        control(window, "mnuImportData")->trigger();
        QApplication::processEvents();
    }
    // The import workspace's import command with the binary format chosen: the binary import dialog.
    void openBinDialog() {
        window.projectWindows().import->window()->findChild<QAbstractButton *>("cmdImport")->click();
    }
};

// Runs `step` on the modal window that `open` is about to show, once it shows.
void whenShown(const std::function<void(QWidget *)> &step) {
    QTimer::singleShot(0, [step] { step(QApplication::activeModalWidget()); });
}

// What the window manager does with a click on a dialog's minimise button: the whole family goes.
void minimiseAll(const std::vector<QWidget *> &family) {
    for (QWidget *w : family)
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
}

void expectBack(const std::vector<QWidget *> &family, QWidget *front, QWidget &mainWindow) {
    for (QWidget *w : family)
        EXPECT_FALSE(w->isMinimized()) << w->windowTitle().toStdString();
    EXPECT_TRUE(mainWindow.isMaximized());
    EXPECT_EQ(QApplication::activeModalWidget(), front);
}

} // namespace

TEST(ModalDialogs, TheMinimisedBinaryImportDialogComesBackWithTheMainWindow) {
    Program p;
    QString shown; // the dialog goes when the import command returns
    whenShown([&](QWidget *dialog) {
        ASSERT_NE(dialog, nullptr);
        shown = dialog->objectName();
        minimiseAll({&p.window, dialog});
        expectBack({&p.window, dialog}, dialog, p.window);
        dialog->close();
    });
    p.openBinDialog();
    EXPECT_EQ(shown, "Form_FileOpen");
}

TEST(ModalDialogs, AMinimisedBoxOverTheDialogComesBackInFrontOfIt) {
    Program p;
    bool boxShown = false;
    whenShown([&](QWidget *dialog) {
        ASSERT_NE(dialog, nullptr);
        whenShown([&](QWidget *box) {
            ASSERT_NE(qobject_cast<QMessageBox *>(box), nullptr);
            boxShown = true;
            EXPECT_EQ(qobject_cast<QMessageBox *>(box)->text(), "Invalid BIN file name.");
            minimiseAll({&p.window, dialog, box});
            expectBack({&p.window, dialog, box}, box, p.window);
            box->close();
        });
        dialog->findChild<QAbstractButton *>("cmdOK")->click(); // no file chosen: the refusal's box
        dialog->close();
    });
    p.openBinDialog();
    EXPECT_TRUE(boxShown);
}
