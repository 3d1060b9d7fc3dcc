// The main window offscreen: start-up state, both project kinds with banner, tree and enable state, the
// progress box and its log file, the Tools conversions with a stand-in engine, help, about box and the
// workspace colour.
#include "mainapp/project/errorlog.h"
#include "mainapp/project/settings.h"
#include "mainapp/shell/programs.h"
#include "mainapp/shell/shellstate.h"
#include "mainapp/shell/ui/controls_test.h"
#include "mainapp/shell/ui/explorer.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "mainapp/shell/ui/messages.h"
#include "mainapp/shell/ui/workform.h"
#include "platform/filedialog.h"
#include "platform/qt/gridview.h"
#include "platform/qt/qtprocess.h"
#include "platform/scriptedprompt.h"
#include "platform/settings/inistore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace shell;

namespace {

// Stand-ins for the mesh and import workspaces that record the calls the shell makes.
struct FakeMesh : MeshWorkspace {
    // Refers to the fixture's list, which the import workspace shares, so one list shows the order
    // of calls across both workspaces.
    std::vector<std::string> &calls;
    QWidget *w = new QWidget;
    explicit FakeMesh(std::vector<std::string> &c) : calls(c) { w->setWindowTitle("Mesh"); }
    QWidget *window() override { return w; }
    void showMeshPart(bool model) override { calls.push_back(model ? "model part" : "mesh part"); }
    void exportMesh(ExportedModel model) override {
        calls.push_back(model == ExportedModel::IP ? "export IP" : "export resistivity");
    }
    ImportMeshResult importMesh(const std::string &path) override {
        calls.push_back("import " + path);
        // Reports success without opening the path, so a test can name a file such as
        // "/m/mesh.txt" that does not exist.
        return ImportMeshResult::Imported;
    }
    void loadStartModel(int flag) override { calls.push_back("load " + std::to_string(flag)); }
    void importXyzModel() override { calls.push_back("xyz"); }
};
struct FakeImport : ImportWorkspace {
    std::vector<std::string> &calls;
    QWidget *w = new QWidget;
    explicit FakeImport(std::vector<std::string> &c) : calls(c) { w->setWindowTitle("Import"); }
    QWidget *window() override { return w; }
    void selectQuadrupoleView() override { calls.push_back("quadrupoles"); }
    void select3dView() override { calls.push_back("3d view"); }
    void selectElectrodeView() override { calls.push_back("electrodes"); }
    void showSensitivity() override { calls.push_back("sensitivity"); }
    // Off at first. The quadrupole entries follow it when the session's state changes, so a test
    // sets it before it loads a data set.
    bool offers = false;
    bool offersQuadOperations() const override { return offers; }
    // The number comes back in the recorded texts, as in "sort 14 up", which shows that the shell
    // asks the workspace for its column and hands that column on.
    int quadColumn() const override { return 14; }
    void sortMeasurements(int column, bool increasing, bool absolute) override {
        // Column 14 with increasing false and absolute true gives "sort 14 down abs"; with
        // increasing true and absolute false it gives "sort 14 up".
        calls.push_back("sort " + std::to_string(column) + (increasing ? " up" : " down") +
                        (absolute ? " abs" : ""));
    }
    void plotStatistics(int column) override { calls.push_back("statistics " + std::to_string(column)); }
    void setToPositive() override { calls.push_back("positive"); }
};

// Holds a session and a main window on a temporary folder, with scripted prompts and file dialogs
// in place of real ones. The order of the members matters: `dir` comes before `paths`, whose file
// name is made from it, and `window` comes last so that it is destroyed before the session it
// refers to.
struct Fixture {
    // Read when a project is opened, not when the fixture is made, so a test sets this flag, and
    // the next one, before it calls newProject.
    bool withWorkspaces = false;
    bool withSetUpDialogs = false;
    std::vector<std::string> calls;
    QWidget *meshWindow = nullptr, *importWindow = nullptr;
    QTemporaryDir dir;
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    // Lies in the temporary folder, so stored paths start out empty and end with the fixture.
    quarvo::IniStore paths{dir.filePath("Quarvo64.ini").toStdString()};
    quarvo::QtProcessStarter starter;
    // Empty means that the colour dialog was cancelled.
    std::optional<unsigned> colour;
    std::vector<std::string> helpOpened;
    // False makes the help command behave as if the page were missing, while the path it asked for
    // is still recorded.
    bool helpOk = false;
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<MainWindow> window;

    Fixture() {
        // Made at once because tests put an engine into it. The "data" folder is only named to the
        // session below and is not created here.
        QDir(dir.path()).mkpath("bin");
        session = std::make_unique<ProjectSession>(SessionServices{prompt,
                                                                   dialog,
                                                                   paths,
                                                                   starter,
                                                                   dir.filePath("bin").toStdString(),
                                                                   dir.filePath("data").toStdString(),
                                                                   {},
                                                                   QUARVO_VERSION_MAJOR,
                                                                   QUARVO_VERSION_MINOR,
                                                                   QUARVO_VERSION_PATCH});
        // The three callbacks hold `this`, so they read the fixture's fields at the time of the
        // call; a test can change the colour or a flag after the window has been built.
        Services s{[this](unsigned) { return colour; },
                   [this](const std::string &p) {
                       helpOpened.push_back(p);
                       return helpOk;
                   },
                   {},
                   [this](ProjectSession &) {
                       ProjectWindows w;
                       if (withWorkspaces) {
                           auto mesh = std::make_unique<FakeMesh>(calls);
                           auto import = std::make_unique<FakeImport>(calls);
                           // The plain window pointers are taken before the moves below, which
                           // leave `mesh` and `import` empty.
                           meshWindow = mesh->window();
                           importWindow = import->window();
                           w.mesh = std::move(mesh);
                           w.import = std::move(import);
                       }
                       if (withSetUpDialogs) {
                           w.forwardSetUp = new QWidget;
                           w.inverseSetUp = new QWidget;
                       }
                       return w;
                   }};
        window = std::make_unique<MainWindow>(*session, s);
        // The window has to be shown, as Qt reports a child as visible only when its ancestors are
        // visible too, and many tests check isVisible().
        window->resize(1200, 800);
        window->show();
    }
    bool enabled(const char *name) { return control(*window, name)->isEnabled(); }
    // Walks the tree depth first and returns the texts of the items that `pick` accepts, in tree
    // order. `pick` is a plain function pointer, so the lambdas given to it cannot capture. An
    // Explorer window must exist, which means that a project has to be open.
    std::vector<std::string> treeTexts(bool (*pick)(QTreeWidgetItem *)) {
        std::vector<std::string> out;
        QTreeWidgetItemIterator it(window->explorer()->tree());
        for (; *it; ++it)
            if (pick(*it))
                out.push_back((*it)->text(0).toStdString());
        return out;
    }
    // The text comes back with single line feeds, whatever line ends were written to the log, so
    // expected texts are converted before they are compared.
    std::string progressText() { return window->workForm()->progressBox()->toPlainText().toStdString(); }
};

std::string readFile(const QString &path) {
    // A file that does not exist yields an empty string, which lets the waiting loops below poll
    // for a file that another process has yet to write. Binary mode keeps CR LF pairs as they are.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Takes one window through both kinds of project in turn, so the second round also shows that the
// first project left no window, tree item or enabled control behind.
TEST(MainWindow, StartsWithoutProjectAndFollowsEachKind) {
    Fixture f;
    EXPECT_EQ(f.window->windowTitle(), "Quarvo64");
    EXPECT_TRUE(f.window->area()->subWindowList().isEmpty());
    // The expected value comes from the same table the shell uses, isEnabled(); this checks that
    // the actions really carry that state before any project was opened.
    for (const SwitchedControl c : switchedControls())
        EXPECT_EQ(f.window->switchedControl(c)->isEnabled(), isEnabled(c, ShellState::NoProject))
            << f.window->switchedControl(c)->objectName().toStdString();

    struct Case {
        const char *kind;
        std::size_t items;
        const char *bold;
        std::size_t grey;
        const char *workCaption;
    };
    for (const Case &c : {Case{"Data Inversion", 21, "DI workspace", 15, "Inversion workspace"},
                          Case{"Survey Design", 16, "FM workspace", 11, "Forward modeling workspace"}}) {
        f.window->newProject(c.kind);
        // The work form and the Explorer window; the fixture adds no workspaces here, as its flags
        // are off.
        EXPECT_EQ(f.window->area()->subWindowList().size(), 2);
        EXPECT_EQ(f.window->workForm()->parentWidget()->windowTitle().toStdString(), c.workCaption);
        EXPECT_EQ(f.window->explorer()->windowTitle().toStdString(), c.kind);
        // The banner has CR LF line ends and the text box gives back LF, so the copy is converted
        // in place inside the comparison below.
        QString banner = QString::fromStdString(
            projectBanner(c.kind, QUARVO_VERSION_MAJOR, QUARVO_VERSION_MINOR, QUARVO_VERSION_PATCH));
        EXPECT_EQ(f.progressText(), banner.replace("\r\n", "\n").toStdString());
        EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *) { return true; }).size(), c.items);
        // Bold marks the current item, so the list must hold exactly the kind's own workspace item
        // and nothing left over from an earlier click.
        EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) { return i->font(0).bold(); }),
                  std::vector<std::string>{c.bold});
        // Counts the items drawn in the grey of unavailable ones: 15 of 21 in an inversion project
        // leave six others, 11 of 16 in a survey project leave five.
        EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) {
                       return i->foreground(0).color() == QColor(160, 160, 160);
                   }).size(),
                  c.grey);
        EXPECT_FALSE(f.enabled("cmdInversion"));
        EXPECT_TRUE(f.enabled("mnuClose") && f.enabled("mnuWhite"));
        EXPECT_FALSE(f.enabled("mnuMakeMesh"));
        // The kind of project decides the starting settings: a survey design begins with -1 for
        // this column, an inversion with some other value.
        const std::string resCol = settingValue(f.window->workForm()->project(), item::kResCol);
        if (std::string(c.kind) == "Survey Design")
            EXPECT_EQ(resCol, "-1");
        else
            EXPECT_NE(resCol, "-1");

        // No comes first, so that the refusal is tested on a project that is still open; the same
        // project is then closed with Yes.
        f.prompt.answer(quarvo::PromptAnswer::No);
        EXPECT_FALSE(f.window->closeProject());
        EXPECT_TRUE(f.enabled("mnuClose"));
        f.prompt.answer(quarvo::PromptAnswer::Yes);
        EXPECT_TRUE(f.window->closeProject());
        EXPECT_EQ(f.prompt.shown().back().text,
                  std::string("Do you really want to quit this ") + c.kind + " project?");
        EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Quit Project?");
        EXPECT_TRUE(f.window->area()->subWindowList().isEmpty());
        // Back in the state without a project, where a new one can be started and there is none to
        // close. The next round of the loop relies on it.
        EXPECT_TRUE(f.enabled("cmdSurvey") && !f.enabled("cmdCloseProject"));
    }
}

TEST(MainWindow, HoldsEachSwitchedControlAndLeavesTheOthersOn) {
    Fixture f;
    // The buttons and entries that the state switches, in menu order.
    const char *const names[] = {"cmdInversion",    "cmdSurvey", "mnuInversion",    "mnuSurvey",
                                 "cmdCloseProject", "mnuClose",  "cmdViewExplorer", "mnuExplorer",
                                 "mnuWhite",        "mnuGrey",   "mnuOther"};
    // The menu entries linked to the tree that need a data set.
    const char *const dataSetEntries[] = {"mnuElectrodes",   "mnuQuadrupoles", "mnuDQC",
                                          "mnuMakeMesh",     "mnuMakeResIP",   "mnuExportMeshRho",
                                          "mnuExportMeshIP", "mnuImportMesh",  "mnuLoadResistivity",
                                          "mnuLoadIP",       "mnuXYZImport"};
    // The loops below pair the two lists by index, so a difference in length has to stop the test
    // here. There are 11 names.
    ASSERT_EQ(std::size(names), switchedControls().size());
    // Compares the action pointers themselves, not their enabled states, because two different
    // controls could happen to be in the same state.
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(f.window->switchedControl(switchedControls()[i]), control(*f.window, names[i])) << names[i];
    // Checks the whole set of controls for one state. The session's state is asserted first, so a
    // transition that went wrong shows up as such and not as a row of wrong controls.
    const auto check = [&](ShellState state) {
        SCOPED_TRACE(static_cast<int>(state));
        ASSERT_EQ(f.window->state(), state);
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(f.enabled(names[i]), isEnabled(switchedControls()[i], state)) << names[i];
        // These entries do not belong to the switched controls; they must be off in the first two
        // states and on once a data set is loaded.
        for (const char *entry : dataSetEntries)
            EXPECT_EQ(f.enabled(entry), state == ShellState::DataLoaded) << entry;
        // Commands that work without a project stay enabled in the three states checked below.
        for (const char *always : {"mnuImportData", "mnuConsoleInv", "cmdHelp", "cmdGraphicalViewer",
                                   "cmdSequencer", "mnuQuit", "mnuConvert", "MnuSetViewer", "mnuAbout"})
            EXPECT_TRUE(f.enabled(always)) << always;
    };
    // The three states are reached in the order a user meets them, on the same window, so each
    // check also covers the change from the state before.
    check(ShellState::NoProject);
    f.window->newProject("Survey Design");
    check(ShellState::ProjectOpen);
    f.window->dataSetLoaded("line1.data");
    check(ShellState::DataLoaded);
}

TEST(MainWindow, ClosingProjectWindowsAndTheProgram) {
    Fixture f;
    f.window->newProject("Data Inversion");
    // The Explorer's close box hides it; View > Explorer Window shows the same tree again.
    f.window->nodeClick(0);
    // The close goes to the surrounding MDI window, the one that has the close box, and not to the
    // Explorer widget inside it.
    f.window->explorer()->parentWidget()->close();
    EXPECT_FALSE(f.window->explorer()->isVisible());
    control(*f.window, "mnuExplorer")->trigger();
    EXPECT_TRUE(f.window->explorer()->isVisible());
    // Item 0, clicked before the close, is still marked; hiding and showing the window neither
    // rebuilds the tree nor moves the mark.
    EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) { return i->font(0).bold(); }),
              std::vector<std::string>{"Schedule"});

    // The work form's close box asks the project question; No keeps it, Yes closes the project.
    QWidget *workSub = f.window->workForm()->parentWidget();
    // The answer is laid out before the close, because the question is asked and answered within
    // the close() call.
    f.prompt.answer(quarvo::PromptAnswer::No);
    workSub->close();
    ASSERT_NE(f.window->workForm(), nullptr);
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    workSub->close();
    // Deletions asked for with deleteLater() wait for an event loop, and none runs in this test,
    // so they are carried out by hand before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.window->workForm(), nullptr);
    EXPECT_TRUE(f.window->area()->subWindowList().isEmpty());
    EXPECT_TRUE(f.enabled("cmdInversion"));
}

// Separates the two ways of closing the main window: close() from the user's side asks first,
// while quitFromCode() sets a flag before it calls close() and so passes without a question.
TEST(MainWindow, QuitQuestionOnlyWhenTheUserCloses) {
    Fixture f;
    f.window->newProject("Survey Design");
    f.prompt.answer(quarvo::PromptAnswer::No);
    // QWidget::close() returns false when the close event was refused, which is how the No answer
    // shows itself here.
    EXPECT_FALSE(f.window->close());
    EXPECT_EQ(f.prompt.shown().back().text, "Do you really want to quit the program?");
    EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Quit Program?");
    ASSERT_NE(f.window->workForm(), nullptr);
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    EXPECT_TRUE(f.window->close());
    EXPECT_EQ(f.window->workForm(), nullptr) << "the project's windows close without their own question";
    // One question for the refused close and one for the accepted close. A third would mean that
    // the project had asked about itself while the program was ending.
    EXPECT_EQ(f.prompt.shown().size(), 2u);

    // A new fixture, since the first window has been closed and its prompt already holds two
    // questions.
    Fixture g;
    g.window->quitFromCode();
    EXPECT_TRUE(g.prompt.shown().empty());
    EXPECT_FALSE(g.window->isVisible());
}

TEST(MainWindow, FileQuitEndsAtOnceAndCloseProjectAsksEvenWithNothingToLose) {
    Fixture f;
    f.window->newProject("Data Inversion");
    f.window->dataSetLoaded("line1.data");
    // File > Quit ends the program without a question, a project open or not.
    QTimer::singleShot(0, f.window.get(), [&f] { control(*f.window, "mnuQuit")->trigger(); });
    // Guards against a hang: if the entry does not end the loop, this ends it after five seconds
    // with 7, and the comparison with 0 fails. The window is the timer's context, so the timer is
    // dropped together with the window.
    QTimer::singleShot(5000, f.window.get(), [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(f.prompt.shown().empty());

    // Close Project asks once, whether data were loaded or not; No keeps the project.
    for (const bool loaded : {false, true}) {
        // A new fixture for each round keeps the count of questions at exactly one after the first
        // command.
        Fixture g;
        g.window->newProject("Survey Design");
        if (loaded)
            g.window->dataSetLoaded("line1.data");
        g.prompt.answer(quarvo::PromptAnswer::No);
        // The menu entry is used for the refusal and the toolbar button for the acceptance, so
        // both ways to the same question are covered.
        control(*g.window, "mnuClose")->trigger();
        ASSERT_EQ(g.prompt.shown().size(), 1u);
        EXPECT_EQ(g.prompt.shown()[0].text, "Do you really want to quit this Survey Design project?");
        EXPECT_EQ(g.prompt.shown()[0].title, "Quarvo64 - Quit Project?");
        EXPECT_TRUE(g.session->isOpen());
        g.prompt.answer(quarvo::PromptAnswer::Yes);
        control(*g.window, "cmdCloseProject")->trigger();
        EXPECT_EQ(g.prompt.shown().size(), 2u);
        EXPECT_FALSE(g.session->isOpen());
        EXPECT_FALSE(g.enabled("mnuClose"));
    }
}

// Runs the manager program as a separate process with three arguments (engine, script, mode) and
// tells the outcomes apart by exit code: 1 for an engine that does not start, 2 for an unknown
// mode, 0 when the engine was started.
TEST(VRKmanager, StartsTheEngineWithTheScriptAndRefusesUnknownModes) {
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    const QString script = dir.filePath("SensScript.txt");
    // Creates an empty script; the temporary QFile closes it at the end of the statement.
    QFile(script).open(QIODevice::WriteOnly);
    QProcess manager;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names the file the recording program writes to. The variable is set for the manager and
    // reaches the engine because a child process inherits its parent's environment.
    env.insert("QUARVO_RECORD", record);
    manager.setProcessEnvironment(env);
    manager.start(QUARVO_VRKMANAGER, {"bogus", script, "SENS"});
    ASSERT_TRUE(manager.waitForFinished(20000));
    EXPECT_EQ(manager.exitCode(), 1) << "an engine that cannot be started is reported";
    // The engine is a valid one this time, so the mode "RUN" alone is what leads to exit code 2.
    manager.start(QUARVO_VRKMANAGER, {QUARVO_ARGRECORDER, script, "RUN"});
    ASSERT_TRUE(manager.waitForFinished(20000));
    EXPECT_EQ(manager.exitCode(), 2);
    manager.start(QUARVO_VRKMANAGER, {QUARVO_ARGRECORDER, script, "SENS"});
    ASSERT_TRUE(manager.waitForFinished(20000));
    ASSERT_EQ(manager.exitCode(), 0);
    QElapsedTimer wait;
    wait.start();
    // The manager can end before the engine it started has finished writing, so the record is
    // polled until its last line is there, for at most 20 seconds.
    while (readFile(record).find("end\n") == std::string::npos && wait.elapsed() < 20000)
        QTest::qWait(50);
    // The engine runs in the script's own folder and receives RUNSCRIPT and the script's path; the
    // mode word "SENS" is meant for the manager and is not passed on.
    EXPECT_EQ(readFile(record),
              "cwd=" + dir.path().toStdString() + "\narg=RUNSCRIPT\narg=" + script.toStdString() + "\nend\n");
}

// Compares a window made without the data folder with one made after the folder was added beside
// "bin".
TEST(MainWindow, DataFolderBesideTheProgramFolderIsWhereDialogsOpen) {
    Fixture without;
    EXPECT_TRUE(without.window->initialFolder().empty());
    Fixture with;
    ASSERT_TRUE(QDir(with.dir.path()).mkdir("QuarvoDATA"));
    // initialFolder() returns a stored value, so the window is made again now that the folder
    // exists. The old window is destroyed first, so the two never share the session.
    with.window.reset();
    // The callbacks are left empty here. Calling an empty std::function throws, so this test keeps
    // to the script command, which asks through the session's file dialog.
    with.window = std::make_unique<MainWindow>(*with.session, Services{});
    EXPECT_EQ(with.window->initialFolder(), with.dir.filePath("QuarvoDATA").toStdString());
    // A cancel is enough: the dialog records what it was asked to propose, and that is the folder
    // followed by "/" with no file name.
    with.dialog.answer(std::nullopt);
    control(*with.window, "mnuScript")->trigger();
    EXPECT_EQ(with.dialog.uses().back().fileName, with.window->initialFolder() + "/");
}

// Follows the link between menu and tree: an entry selects its tree item, and loading a data set
// adds an item that the entries can then select.
TEST(MainWindow, DataSetEnablesMenusAndMenuEntriesClickTreeItems) {
    Fixture f;
    control(*f.window, "mnuImportData")->trigger(); // creates an inversion project first
    ASSERT_EQ(f.window->projectKind(), "Data Inversion");
    EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) { return i->font(0).bold(); }),
              std::vector<std::string>{"Import field data"});
    control(*f.window, "mnuMakeMesh")->trigger(); // disabled: nothing happens
    f.window->dataSetLoaded("line1.data");
    EXPECT_TRUE(f.enabled("mnuMakeMesh") && f.enabled("mnuElectrodes"));
    // The entry ends on the item of the data set that was just loaded, not on its parent "Data
    // Set".
    control(*f.window, "mnuElectrodes")->trigger();
    EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) { return i->font(0).bold(); }),
              std::vector<std::string>{"line1.data"});
    // Without a further match flag the text has to be equal, and the recursive flag makes the
    // search go below the top level. The item sits on the third level, under "Data Set" and
    // "Schedule".
    QTreeWidgetItem *dataItem = f.window->explorer()->tree()->findItems("line1.data", Qt::MatchRecursive)[0];
    EXPECT_EQ(dataItem->parent()->text(0), "Data Set");
    EXPECT_EQ(dataItem->parent()->parent()->text(0), "Schedule");
}

TEST(MainWindow, SettingsGridShowsGroupRowsMergedAndShadedAndLetsGoOfAClosedProject) {
    Fixture f;
    f.window->newProject("Data Inversion");
    quarvo::GridView *view = f.window->workForm()->settingsView();
    // The rows are looked up by caption, so the test does not depend on where they stand in the
    // grid; a caption that is not found stops the test at the assertions.
    const int group = f.window->session().settings().findRow(0, "Data input/output format");
    const int plain = f.window->session().settings().findRow(0, "Res. Data column");
    ASSERT_GT(group, 0);
    ASSERT_GT(plain, 0);
    // A group row has its caption across two columns, while a setting keeps its name and its value
    // in cells of their own.
    EXPECT_EQ(view->columnSpan(group, 0), 2);
    EXPECT_EQ(view->columnSpan(plain, 0), 1);
    // Asks the model for the colour that the view would paint, so no drawing is needed.
    const auto background = [&](int row) {
        return view->model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(background(group), QApplication::palette().color(QPalette::Midlight));
    EXPECT_NE(background(plain), QApplication::palette().color(QPalette::Midlight));
    EXPECT_TRUE(view->model()->index(group, 0).data(Qt::FontRole).value<QFont>().bold());

    // A QPointer turns null when its object is destroyed. This lets the test tell a form that has
    // merely let go of the grid from one that is already deleted.
    QPointer<WorkForm> form = f.window->workForm();
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    ASSERT_TRUE(f.window->closeProject());
    ASSERT_FALSE(form.isNull()) << "the form goes with the next turn of the event loop";
    EXPECT_EQ(form->settingsView(), nullptr) << "its view of the closed project's grid is gone at once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST(MainWindow, ProgressBoxColoursAndLogFile) {
    Fixture f;
    f.window->newProject("Data Inversion");
    WorkForm *form = f.window->workForm();
    const QString log = f.dir.filePath("run.rtf");
    // The answer is set before the box is ticked, because ticking opens the file dialog at once.
    f.dialog.answer(log.toStdString());
    form->logCheck()->setChecked(true);
    ASSERT_TRUE(QFile::exists(log)) << "ticking saves at once";
    // Number, place and text of an error. The box must show it as "Error: Explorer - Load: File
    // not found", followed by an empty line.
    form->log().logError(53, "Explorer - Load", "File not found");
    form->log().appendToLog("after the error\r\n");
    const QTextDocument *doc = form->progressBox()->document();
    // The position in the plain text is also the position in the document, so it leads to the
    // block that holds the later entry.
    const QTextBlock block = doc->findBlock(doc->toPlainText().indexOf("after the error"));
    // An ordinary entry written after an error is red as well: the error's colour stays in force
    // for the text that follows it.
    EXPECT_EQ(block.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_NE(f.progressText().find("Error: Explorer - Load: File not found\n\n"), std::string::npos);
    // The file is RTF, so its text runs are joined again before they are compared. Equality shows
    // that the entry added after the tick was saved too.
    std::string saved;
    for (const auto &run : fromRtf(readFile(log)))
        saved += run.text;
    EXPECT_EQ(saved, form->log().text());

    form->logCheck()->setChecked(false);
    // With saving off, the next entry must not bring the removed file back.
    QFile::remove(log);
    form->log().appendToLog("x\r\n");
    EXPECT_FALSE(QFile::exists(log));

    // The next proposal keeps the folder; a cancel leaves the box ticked and saving off.
    form->logCheck()->setChecked(true);
    // No new answer was given, so this tick is a cancel, but the dialog still recorded the name it
    // proposed: the file chosen the first time.
    EXPECT_EQ(f.dialog.uses().back().fileName, log.toStdString());
    EXPECT_TRUE(form->logCheck()->isChecked());
    EXPECT_FALSE(form->log().logSaveOn());

    // The log file it saved before is asked about on No: Enter keeps what is there now.
    QFile kept(log);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    // Known contents show whether the file was overwritten.
    kept.write("kept");
    kept.close();
    form->logCheck()->setChecked(false);
    f.dialog.answer(log.toStdString());
    // Takes the button the question starts on, which is No here, so the file stays as it was and
    // saving stays off.
    f.prompt.pressEnter();
    form->logCheck()->setChecked(true);
    EXPECT_EQ(f.prompt.shown().back().text,
              log.toStdString() + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(f.prompt.shown().back().style.startsOn, quarvo::PromptAnswer::No);
    EXPECT_EQ(readFile(log), "kept");
    EXPECT_FALSE(form->log().logSaveOn());
}

TEST(MainWindow, TheSetUpDialogsFramesHaveNeitherMinimiseNorMaximiseButtons) {
    Fixture f;
    f.withSetUpDialogs = true;
    f.window->newProject("Data Inversion");
    // Finds the MDI frames at any depth below the main window; hidden ones are included, as the
    // search does not look at visibility.
    const QList<QMdiSubWindow *> frames = f.window->findChildren<QMdiSubWindow *>();
    int setUps = 0;
    for (QMdiSubWindow *frame : frames) {
        // The two windows that every project has are passed over. With the workspaces switched
        // off, what remains are the set-up dialogs.
        if (frame->widget() == f.window->workForm() || frame->widget() == f.window->explorer())
            continue;
        ++setUps;
        // The expression is non-zero as soon as one of the two flags is set, so it is false only
        // if both buttons are missing.
        EXPECT_FALSE(frame->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(frame->windowFlags() & Qt::WindowCloseButtonHint);
    }
    // Without this count the test would pass if the loop had met no set-up dialog at all.
    EXPECT_EQ(setUps, 2);
}

TEST(MainWindow, ProgressBoxWrapsALongEntryToItsWidth) {
    Fixture f;
    f.window->newProject("Data Inversion");
    // Narrower than the 1200 pixels of the fixture, so the box has less room for the long message
    // below.
    f.window->resize(1024, 768);
    f.window->show();
    WorkForm *form = f.window->workForm();
    form->log().logError(
        kWarningNumber, "Default mesh settings",
        "No foreground cell lies between the electrodes along X (spread 1 m, cell 50 m): set a "
        "smaller X cell size.");
    // Lets the pending resize and layout events run; before that the box may not have its final
    // width.
    QApplication::processEvents();
    QTextEdit *box = form->progressBox();
    // A box that was not laid out would make the next comparisons meaningless, so a plausible
    // width is required first.
    ASSERT_GT(box->viewport()->width(), 100);
    // The document's width is a floating-point value, and the one pixel more allows for rounding.
    EXPECT_LT(box->document()->size().width(), box->viewport()->width() + 1)
        << "read without scrolling sideways";
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
}

namespace {
// A stand-in engine: a shell script in the program folder that prints `output` and ends with `code`, after
// writing the file `writes` when given.
void fakeEngine(Fixture &f, const std::string &output, int code, const QString &writes = {}) {
    // The name and the folder under which the shell looks for the engine: the fixture gave "bin"
    // to the session as its program folder.
    const QString engine = f.dir.filePath("bin/QuarvoVRK64");
    QFile::remove(engine);
    // The output is the format string of the shell's printf and stands in single quotes, so it may
    // contain neither a quote nor a percent sign. A "\\r\\n" in the C++ text reaches printf as
    // \r\n and becomes a real line end there. The temporary stream closes the file at the end of
    // the statement, before it is run.
    std::ofstream(engine.toStdString())
        << "#!/bin/sh\n"
        << (writes.isEmpty() ? "" : "printf x > '" + writes.toStdString() + "'\n") << "printf '" << output
        << "'\nexit " << code << "\n";
    // The system starts the script only if its owner may execute it.
    QFile(engine).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
// Keeps the event loop turning until `count` questions have been shown, since the engine's end is
// reported through events. After 20 seconds it returns without failing, so the caller checks the
// count itself.
void waitForBoxes(Fixture &f, std::size_t count) {
    QElapsedTimer wait;
    wait.start();
    while (f.prompt.shown().size() < count && wait.elapsed() < 20000)
        QTest::qWait(20);
}
} // namespace

// The steps build on each other: the second conversion leaves the viewer file in place, and that
// file is the reason for the question in the third.
TEST(MainWindow, ToolsConversionsSayWhatWasWrittenAndAskBeforeReplacing) {
    Fixture f;
    const QString data = f.dir.filePath("line.data");
    const QString viewerFile = f.dir.filePath("line.vwer");
    // No project: the outcome comes in a box.
    fakeEngine(f, "ERR: Error: the data file is damaged\\r\\n", 1);
    // The engine ends with 1 and prints a line starting with "ERR: ". The box gives the rest of
    // the line after "not converted: ", without that prefix and without the line end.
    f.dialog.answer(data.toStdString());
    control(*f.window, "mnuConvert")->trigger();
    waitForBoxes(f, 1);
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    EXPECT_EQ(f.prompt.shown()[0].text,
              data.toStdString() + " not converted: Error: the data file is damaged");

    // Now the engine writes the result and ends with 0. The name of the result comes from the data
    // file: line.data becomes line.vwer in the same folder.
    fakeEngine(f, "Done\\r\\n", 0, viewerFile);
    f.dialog.answer(data.toStdString());
    control(*f.window, "mnuConvert")->trigger();
    waitForBoxes(f, 2);
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[1].text, viewerFile.toStdString() + " written from " + data.toStdString());

    // The full mesh goes to a file of its own; the viewer file is asked about before it is replaced.
    f.dialog.answer(data.toStdString());
    // No answers the question about the viewer file that the step before has written.
    f.prompt.answer(quarvo::PromptAnswer::No);
    control(*f.window, "mnuConvert")->trigger();
    // No waiting here, as the question comes up while the command is still running, before any
    // engine is started.
    ASSERT_EQ(f.prompt.shown().size(), 3u);
    EXPECT_EQ(f.prompt.shown()[2].text,
              viewerFile.toStdString() + " already exists. Do you want to replace it?");
    EXPECT_EQ(f.prompt.shown()[2].style.startsOn, quarvo::PromptAnswer::No) << "a file the user did not name";
    // Gives an engine that had been started by mistake time to report, which would raise the count
    // above 3.
    QTest::qWait(200);
    EXPECT_EQ(f.prompt.shown().size(), 3u) << "No starts nothing";

    // With a project the progress box tells the story.
    f.window->newProject("Data Inversion");
    // The full mesh has a name of its own, line_mesh.txt, so line.vwer is not in its way and no
    // question is needed.
    fakeEngine(f, "Done\\r\\n", 0, f.dir.filePath("line_mesh.txt"));
    f.dialog.answer(data.toStdString());
    control(*f.window, "mnuExportRhofromData")->trigger();
    QElapsedTimer wait;
    wait.start();
    auto progress = [&f] { return f.window->workForm()->progressBox()->toPlainText().toStdString(); };
    // The closing message arrives only after the engine has ended, so the progress text is polled
    // while events are processed.
    while (progress().find("written from") == std::string::npos && wait.elapsed() < 20000)
        QTest::qWait(20);
    EXPECT_NE(progress().find("Converting " + data.toStdString() + " into " +
                              f.dir.filePath("line_mesh.txt").toStdString()),
              std::string::npos);
    EXPECT_NE(progress().find(f.dir.filePath("line_mesh.txt").toStdString() + " written from"),
              std::string::npos);
    EXPECT_TRUE(QFile::exists(viewerFile)) << "the viewer file is still there";
}

TEST(MainWindow, ConsoleInversionSaysItIsNotAvailable) {
    Fixture f;
    // The cancel comes first, while the list of shown questions is still empty and an empty list
    // can prove that nothing was said.
    f.dialog.answer(std::nullopt);
    control(*f.window, "mnuConsoleInv")->trigger();
    EXPECT_TRUE(f.prompt.shown().empty()) << "a cancel says nothing";
    f.dialog.answer(std::string("/d/line.data"));
    control(*f.window, "mnuConsoleInv")->trigger();
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    // The expected text comes from the shell's own function, so this checks that the chosen path
    // reaches the message, not the wording.
    EXPECT_EQ(f.prompt.shown()[0].text, consoleInversionMissing("/d/line.data"));
}

TEST(MainWindow, ExplorerClosesAndComesBackAboutShowsItsWholeContactLineAndWhiteFillsTheLogRow) {
    Fixture f;
    f.window->show();
    f.window->newProject("Data Inversion");
    // The Explorer widget sits inside an MDI frame, and that frame carries the window flags, the
    // close box and the visibility tested here.
    auto *sub = qobject_cast<QMdiSubWindow *>(f.window->explorer()->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowSystemMenuHint) << "the close box is drawn only with it";
    sub->close();
    EXPECT_FALSE(sub->isVisible());
    control(*f.window, "mnuExplorer")->trigger();
    EXPECT_TRUE(sub->isVisible());

    control(*f.window, "mnuAbout")->trigger();
    auto *contact = f.window->aboutBox()->findChild<QLineEdit *>("txtVersion");
    // The layout gives the box its width when the events are processed, so the measurement has to
    // wait for them.
    QApplication::processEvents();
    EXPECT_GE(contact->width(), contact->fontMetrics().horizontalAdvance(contact->text()));
    // With the cursor at the start, a line edit shows the beginning of its text and not its end.
    EXPECT_EQ(contact->cursorPosition(), 0);

    control(*f.window, "mnuWhite")->trigger();
    QCheckBox *log = f.window->workForm()->logCheck();
    // Renders the check box into an image and looks at one pixel, three from the right edge at
    // half height, to see that the colour reaches across the whole row.
    const QImage row = log->grab().toImage();
    EXPECT_EQ(QColor(row.pixel(row.width() - 3, row.height() / 2)), QColor(Qt::white)) << "no grey band";
}

TEST(MainWindow, ToolsConversionStartsTheEngineWithItsArgumentsAndFolder) {
    Fixture f;
    const QString engine = f.dir.filePath("bin/QuarvoVRK64");
    // The recording program takes the engine's place under the engine's name, so the test sees
    // just what the shell hands over.
    ASSERT_TRUE(QFile::copy(QUARVO_ARGRECORDER, engine));
    const QString record = f.dir.filePath("record.txt");
    // Set in the test's own environment, from which the started program inherits it.
    qputenv("QUARVO_RECORD", record.toLocal8Bit());
    f.dialog.answer(f.dir.filePath("line.txt").toStdString());
    control(*f.window, "mnuConvert")->trigger();
    QElapsedTimer wait;
    wait.start();
    // The record is complete only with its last line, so a half-written file is not compared.
    while (readFile(record).find("end\n") == std::string::npos && wait.elapsed() < 20000)
        QTest::qWait(50);
    const std::string script = f.dir.filePath("data/Temp.txt").toStdString();
    // The engine runs in the program folder and is given the path of a script that the shell has
    // written to the data folder.
    EXPECT_EQ(readFile(record),
              "cwd=" + f.dir.filePath("bin").toStdString() + "\narg=RUNSCRIPT\narg=" + script + "\nend\n");
    // The script loads the chosen file and saves it under the same name with the ending changed:
    // line.txt gives line.vwer. Both paths are quoted, and the lines end with CR LF.
    EXPECT_EQ(readFile(QString::fromStdString(script)),
              "LOADCONFIGURATION \"" + f.dir.filePath("line.txt").toStdString() + "\"\r\nSAVEMESH \"" +
                  f.dir.filePath("line.vwer").toStdString() + "\" BOUNDS BIN\r\n");

    // Without a project there is no progress box: the refusal is shown in a box.
    QFile::remove(engine);
    // The engine is gone from the program folder, and PATH now points to a folder that does not
    // exist, so it cannot be found that way either. The old value is put back right after the
    // command, as other tests start programs too.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", f.dir.filePath("nothing").toLocal8Bit());
    f.dialog.answer(f.dir.filePath("line.data").toStdString());
    control(*f.window, "mnuExportRhofromData")->trigger();
    qputenv("PATH", path);
    // No engine ran, so there is no error line to add, and the message stops after "not
    // converted".
    EXPECT_EQ(f.prompt.shown().back().text, f.dir.filePath("line.data").toStdString() + " not converted");
}

TEST(MainWindow, TreeItemsAndMenusReachTheProjectWindows) {
    Fixture f;
    f.withWorkspaces = true;
    f.window->newProject("Data Inversion");
    // The workspaces are made while the project is being opened, so the pointer is set by now, but
    // the window stays hidden until an item asks for it.
    ASSERT_NE(f.meshWindow, nullptr);
    EXPECT_FALSE(f.meshWindow->isVisible());
    control(*f.window, "mnuMakeMesh")->trigger(); // disabled without data
    EXPECT_TRUE(f.calls.empty());
    f.window->dataSetLoaded("line1.data");
    control(*f.window, "mnuMakeMesh")->trigger();
    EXPECT_TRUE(f.meshWindow->isVisible());
    // Showing the mesh workspace hides the work form; further down the import workspace hides the
    // mesh in the same way.
    EXPECT_FALSE(f.window->workForm()->isVisible());
    control(*f.window, "mnuExportMeshIP")->trigger();
    // This path must turn up in the recorded call, as the choice is made by the shell and the
    // workspace is given the result.
    f.dialog.answer(std::string("/m/mesh.txt"));
    control(*f.window, "mnuImportMesh")->trigger();
    f.dialog.answer(std::nullopt); // a cancelled choice imports nothing
    control(*f.window, "mnuImportMesh")->trigger();
    control(*f.window, "mnuElectrodes")->trigger();
    EXPECT_TRUE(f.importWindow->isVisible());
    EXPECT_FALSE(f.meshWindow->isVisible());
    control(*f.window, "mnuDQC")->trigger();
    // The electrodes entry accounts for two calls, "quadrupoles" from the data set's item and then
    // "electrodes". The cancelled import has left no entry.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"mesh part", "export IP", "import /m/mesh.txt",
                                                 "quadrupoles", "electrodes", "3d view"}));
    control(*f.window, "mnuWhite")->trigger();
    // The workspace colour reaches the project's other windows too, not just the work form and the
    // Explorer.
    EXPECT_EQ(f.importWindow->palette().color(QPalette::Window), QColor(Qt::white));

    // "DI workspace" without electrodes leaves the import workspace shown
    f.window->nodeClick(16);
    EXPECT_TRUE(f.window->workForm()->isVisible());
    EXPECT_TRUE(f.importWindow->isVisible());
}

// Every menu entry that does a tree item's work, in both kinds of project with a data set and in an
// inversion project after an instrument import (no data set item): whether it shows the Explorer window,
// the item it clicks (the one marked bold afterwards; a grey or missing item leaves "Schedule" marked) and
// the workspace commands that run.
TEST(MainWindow, EachLinkedMenuEntryClicksItsItemAndRunsItsCommands) {
    // `item` is the text of the item in bold after the command; `calls` holds the recorded calls,
    // each followed by a blank, so an empty text means that no workspace was called.
    struct Outcome {
        const char *item, *calls;
    };
    struct Case {
        const char *entry;
        bool showsExplorer;
        Outcome inversion, survey, imported;
    };
    // The columns differ where the trees differ. For mnuElectrodes, an inversion clicks the loaded
    // file's item and runs "quadrupoles" before "electrodes"; after an instrument import there is
    // no such item, so "Schedule" stays marked and "electrodes" runs alone.
    const Case cases[] = {
        {"mnuImportData", false, {"Schedule", ""}, {"Schedule", ""}, {"Import field data", ""}},
        {"mnuElectrodes",
         true,
         {"line1.data", "quadrupoles electrodes "},
         {"Data Set", "quadrupoles electrodes "},
         {"Schedule", "electrodes "}},
        {"mnuQuadrupoles",
         true,
         {"line1.data", "quadrupoles "},
         {"Data Set", "quadrupoles "},
         {"Schedule", "quadrupoles "}},
        {"mnuDQC",
         true,
         {"Pseudo Plots", "3d view "},
         {"Data Set", "quadrupoles 3d view "},
         {"Pseudo Plots", "3d view "}},
        {"mnuMakeMesh",
         true,
         {"Make Mesh", "mesh part "},
         {"Make Mesh", "mesh part "},
         {"Make Mesh", "mesh part "}},
        {"mnuMakeResIP",
         true,
         {"Make Resistivity/IP Model", "model part "},
         {"Make Resistivity/IP Model", "model part "},
         {"Make Resistivity/IP Model", "model part "}},
        {"mnuExportMeshRho",
         false,
         {"Export Mesh and Resistivity Model", "export resistivity "},
         {"Export Mesh and Resistivity Model", "export resistivity "},
         {"Export Mesh and Resistivity Model", "export resistivity "}},
        {"mnuExportMeshIP",
         false,
         {"Export Mesh and IP Model", "export IP "},
         {"Export Mesh and IP Model", "export IP "},
         {"Export Mesh and IP Model", "export IP "}},
        {"mnuImportMesh",
         false,
         {"Import Mesh and Model", "import /m/mesh.txt "},
         {"Import Mesh and Model", "import /m/mesh.txt "},
         {"Import Mesh and Model", "import /m/mesh.txt "}},
        {"mnuLoadResistivity",
         false,
         {"Load Resistivity Model", "load 1 "},
         {"Load Resistivity Model", "load 1 "},
         {"Load Resistivity Model", "load 1 "}},
        {"mnuLoadIP",
         false,
         {"Load IP Model", "load 2 "},
         {"Load IP Model", "load 2 "},
         {"Load IP Model", "load 2 "}},
        {"mnuXYZImport",
         false,
         {"Import Resistivity/IP Model from XYZ File", "xyz "},
         {"Import Resistivity/IP Model from XYZ File", "xyz "},
         {"Import Resistivity/IP Model from XYZ File", "xyz "}},
    };
    // The numbers 0, 1 and 2 of these names appear in the trace of a failing row.
    enum class Setup { Inversion, Survey, Imported };
    for (const Setup setup : {Setup::Inversion, Setup::Survey, Setup::Imported}) {
        Fixture f;
        f.withWorkspaces = true;
        f.window->newProject(setup == Setup::Survey ? "Survey Design" : "Data Inversion");
        if (setup == Setup::Imported)
            f.window->session().instrumentImportMerged();
        else
            f.window->dataSetLoaded("line1.data");
        for (const Case &c : cases) {
            const Outcome &expected = setup == Setup::Inversion ? c.inversion
                                      : setup == Setup::Survey  ? c.survey
                                                                : c.imported;
            SCOPED_TRACE(std::string(c.entry) + " in setup " + std::to_string(static_cast<int>(setup)));
            // Brings each row to the same start: "Schedule" marked, the Explorer hidden and the
            // list empty. The list is cleared after the click, so nothing the click might record
            // can count towards the entry under test.
            f.window->nodeClick(0);
            f.window->explorer()->parentWidget()->hide();
            f.calls.clear();
            f.dialog.answer(std::string("/m/mesh.txt"));
            control(*f.window, c.entry)->trigger();
            std::string calls;
            // Joins the calls in the order they were made, so the comparison covers their order as
            // well as their number.
            for (const std::string &call : f.calls)
                calls += call + " ";
            EXPECT_EQ(f.window->explorer()->parentWidget()->isVisible(), c.showsExplorer);
            EXPECT_EQ(f.treeTexts([](QTreeWidgetItem *i) { return i->font(0).bold(); }),
                      std::vector<std::string>{expected.item});
            EXPECT_EQ(calls, expected.calls);
        }
    }
}

TEST(MainWindow, QuadrupoleMenuEntriesWorkOnlyWhenTheImportWorkspaceOffersThem) {
    const std::vector<const char *> entries{"mnuIncreasing",    "mnuDecreasing", "mnuAbsIncreasing",
                                            "mnuAbsDecreasing", "mnuStatistics", "mnuSetPositive"};
    // The same steps with the workspace refusing and then offering its operations, so the
    // difference in outcome comes from that one switch.
    for (const bool offers : {false, true}) {
        Fixture f;
        f.withWorkspaces = true;
        FakeImport *import = nullptr;
        f.window->newProject("Data Inversion");
        import = dynamic_cast<FakeImport *>(f.window->projectWindows().import.get());
        // The cast gives null if the project has no such workspace, and the next lines write
        // through the pointer.
        ASSERT_NE(import, nullptr);
        import->offers = offers;
        // Meant for the question that mnuSetPositive asks before it changes anything; when the
        // entries are off, that question does not come.
        f.prompt.answer(quarvo::PromptAnswer::Yes);
        f.window->dataSetLoaded("line1.data"); // the state changes: the entries follow the workspace
        for (const char *name : entries) {
            EXPECT_EQ(f.enabled(name), offers) << name;
            // Triggered even when it should be off: a disabled QAction ignores trigger(), and the
            // empty list of calls below confirms it.
            control(*f.window, name)->trigger();
        }
        if (!offers) {
            EXPECT_TRUE(f.calls.empty());
            continue;
        }
        // One call for each entry, in the order of `entries`: the four sortings differ only in
        // direction and in the use of absolute values.
        EXPECT_EQ(f.calls, (std::vector<std::string>{"sort 14 up", "sort 14 down", "sort 14 up abs",
                                                     "sort 14 down abs", "statistics 14", "positive"}));
        EXPECT_EQ(f.prompt.shown().back().title, "Set Apparent resistivities to positive");
        f.prompt.answer(quarvo::PromptAnswer::Yes);
        f.window->closeProject();
        EXPECT_FALSE(f.enabled("mnuStatistics")) << "no project, no workspace";
    }
}

TEST(MainWindow, HelpAboutAndWorkspaceColour) {
    Fixture f;
    control(*f.window, "cmdHelp")->trigger();
    // The path is recorded although the callback then returns false, so the request and the
    // warning that follows it can be checked separately.
    ASSERT_EQ(f.helpOpened.size(), 1u);
    EXPECT_EQ(f.helpOpened[0], f.dir.filePath("bin/QuarvoHelp.html").toStdString());
    EXPECT_EQ(f.prompt.shown().back().text, "Help not found!\n" + f.helpOpened[0]);
    EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Warning");

    control(*f.window, "mnuAbout")->trigger();
    QDialog *about = f.window->aboutBox();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Quarvo64");
    EXPECT_TRUE(about->findChild<QLabel *>("lblTitle")->text().startsWith("Quarvo64 - "));
    EXPECT_EQ(about->findChild<QLabel *>("lblDescription")->text(),
              "3D inversion software for Electrical Resistivity Tomography");
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing to a folder that does not exist, the system information program cannot be
    // found, and the command has to report that.
    qputenv("PATH", f.dir.filePath("nothing").toLocal8Bit());
    about->findChild<QPushButton *>("cmdSysInfo")->click();
    qputenv("PATH", path);
    EXPECT_EQ(f.prompt.shown().back().text, "Le informazioni sul sistema non sono attualmente disponibili.");
    EXPECT_TRUE(about->isVisible());
    about->findChild<QPushButton *>("cmdOK")->click();
    EXPECT_FALSE(about->isVisible());
    // The pointer taken above is used again: OK hides the box without destroying it, and the menu
    // shows the same object a second time.
    control(*f.window, "mnuAbout")->trigger();
    EXPECT_TRUE(about->isVisible());

    f.window->newProject("Data Inversion");
    // Reads the window colour from the widget's palette, which holds even for parts that have not
    // been painted yet.
    auto colourOf = [](QWidget *w) { return w->palette().color(QPalette::Window); };
    control(*f.window, "mnuWhite")->trigger();
    EXPECT_EQ(colourOf(f.window->explorer()), QColor(Qt::white));
    EXPECT_EQ(colourOf(f.window->workForm()), QColor(Qt::white));
    EXPECT_EQ(colourOf(f.window->workForm()->logCheck()), QColor(Qt::white));
    f.colour.reset(); // a cancelled colour dialog
    control(*f.window, "mnuOther")->trigger();
    // The white chosen before is kept, as a cancel changes nothing.
    EXPECT_EQ(f.window->panelBackColor(), kWhiteColor);
    // The value is laid out as 0x00BBGGRR, so the lowest byte is red: 0x0000FF has blue 0, green 0
    // and red 255, and Qt shows it as QColor(255, 0, 0).
    f.colour = 0x0000FFu;
    control(*f.window, "mnuOther")->trigger();
    EXPECT_EQ(colourOf(f.window->workForm()), QColor(255, 0, 0));

    f.prompt.answer(quarvo::PromptAnswer::Yes);
    f.window->closeProject();
    f.window->newProject("Survey Design");
    // The red of the closed project is not carried over; a new project starts with the system's
    // button colour.
    EXPECT_EQ(f.window->panelBackColor(), kButtonFaceColor);
    EXPECT_EQ(colourOf(f.window->workForm()), QApplication::palette().color(QPalette::Button));
}

TEST(MainWindow, PathDialogSwitchesModesAndStores) {
    Fixture f;
    control(*f.window, "MnuSetViewer")->trigger();
    auto *dialog = f.window->findChild<QDialog *>("frmPath");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Set path for Viewer");
    // Shown when the settings hold no path for the program yet.
    EXPECT_EQ(dialog->findChild<QLineEdit *>("txtCurDir")->text(), "None");
    // The user picks the program file, and the dialog keeps its folder with the closing slash:
    // "/opt/Tools/QuarvoViewer" becomes "/opt/Tools/".
    f.dialog.answer(std::string("/opt/Tools/QuarvoViewer"));
    dialog->findChild<QPushButton *>("cmdBrowse")->click();
    EXPECT_EQ(dialog->findChild<QLineEdit *>("txtNewDir")->text(), "/opt/Tools/");
    dialog->findChild<QPushButton *>("cmdOK")->click();
    // "None" is the fallback of this read, so getting the folder back proves that OK has stored
    // it.
    EXPECT_EQ(f.paths.value("Paths", "QuarvoViewer.exe", "None"), "/opt/Tools/");
    EXPECT_FALSE(dialog->isVisible());

    control(*f.window, "mnuConfig")->trigger();
    // The same dialog object serves the other modes with new captions, so the pointer found above
    // stays in use after the dialog was hidden.
    EXPECT_EQ(dialog->windowTitle(), "Set user-defined default configuration");
    EXPECT_EQ(dialog->findChild<QLabel *>("Label1")->text(), "Current default configuration settings:");
    EXPECT_EQ(dialog->findChild<QLineEdit *>("txtCurDir")->text(), "Quarvo defaults");
    // The folder chosen for the viewer must not remain in the box as a proposal for the next mode.
    EXPECT_TRUE(dialog->findChild<QLineEdit *>("txtNewDir")->text().isEmpty());
    f.dialog.answer(std::string("/opt/Tools/Other"));
    // The mode decides which file name is accepted, so the file "Other" is refused with a warning
    // once the dialog has been switched to the sequencer.
    control(*f.window, "mnuSetSeq")->trigger(); // switches the open dialog in place
    dialog->findChild<QPushButton *>("cmdBrowse")->click();
    EXPECT_EQ(f.prompt.shown().back().title, "Quarvo64 - Warning") << "not the sequencer's file";
}

TEST(Messages, AnswersYesOrNoAndRestoresTheSharedAnswer) {
    struct Case {
        const char *button; // nullptr: the close box
        std::int16_t result;
    };
    // Covers the three ways to end the question. The last expects 5, the value the shared answer
    // holds beforehand, as neither button has written to it.
    for (const Case &c : {Case{"cmdOK", -1}, Case{"cmdCancel", 0}, Case{nullptr, 5}}) {
        std::int16_t shared = 5;
        // askMessages blocks until its window is closed, so the click is queued beforehand: a
        // timer of zero fires inside the window's own event loop, where the window is the active
        // modal one.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), "Quarvo64 - Remove duplicated electrodes");
            // The list was given with CR LF, and the box returns it with a single line feed.
            EXPECT_EQ(window->findChild<QPlainTextEdit *>("txtContent")->toPlainText(), "1 - 2\n3 - 4");
            if (c.button)
                window->findChild<QPushButton *>(c.button)->click();
            else
                window->reject();
        });
        EXPECT_EQ(askMessages(nullptr, "Quarvo64 - Remove duplicated electrodes",
                              "The following duplicated pairs were found:", "1 - 2\r\n3 - 4",
                              "Replace duplicated electrodes?", shared),
                  c.result);
        // The earlier value is back after Yes and No too, although the button handlers had written
        // -1 or 0 in the meantime.
        EXPECT_EQ(shared, 5);
    }
}

TEST(ExplorerLayout, TreeAndLogoPlaces) {
    // Width, height and logo width go in. The tree leaves 450 at either side (450 + 8100 + 450 =
    // 9000) and takes 4800 of the height of 8000; the logo is centred, with (9000 - 3255) / 2 =
    // 2872 in whole numbers.
    const TreeLayout l = treeLayout(9000, 8000, 3255);
    EXPECT_EQ(l.treeX, 450);
    EXPECT_EQ(l.treeY, 200);
    EXPECT_EQ(l.treeW, 8100);
    EXPECT_EQ(l.treeH, 4800);
    EXPECT_EQ(l.logoX, (9000 - 3255) / 2);
}

// The real program under a virtual X server, with a project open: the Explorer's tree stands right of the
// work form, whose progress box shows the banner's dark rule on white.
TEST(Quarvo64Program, CapturedMainWindowShowsTreeAndProgressBox) {
    // Skips the test where the virtual X server is not installed, rather than failing it.
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QTemporaryDir dir;
    const QString png = dir.filePath("main.png");
    QProcess run;
    run.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // main() sets this variable to "offscreen" for the test process. The child would inherit it
    // and not draw on the X server, so it is taken out of the copy.
    env.remove("QT_QPA_PLATFORM");
    // Points the program's settings and data to the temporary folder, so the user's own are
    // neither read nor changed.
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    run.setProcessEnvironment(env);
    run.start(QUARVO_XVFB_RUN,
              {"-s", "-screen 0 1280x1024x24", QUARVO64, "--project", "inversion", "--capture", png});
    ASSERT_TRUE(run.waitForFinished(60000));
    // The program's error output is added to the failure message, as nothing else would show why
    // it stopped.
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    ASSERT_GT(image.width(), 800);

    // Find the tree: a large white area in the right 30 percent; the progress box: white with dark text in
    // the lower part of the left 70 percent, right of the mesh parameters.
    auto countIn = [&](int x0, int x1, int y0, int y1, auto pick) {
        // The bounds are half open, so (x1 - x0) * (y1 - y0) pixels are looked at; the thresholds
        // below are fractions of that area.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pick(QColor(image.pixel(x, y))) ? 1 : 0;
        return n;
    };
    // The limits leave a margin around pure white and black, because smoothed text has shades in
    // between.
    auto white = [](QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; };
    auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    const int w = image.width(), h = image.height();
    // Positions are shares of the picture, so they hold for other window sizes. At 1000 by 600
    // this covers x 720 to 950 and y 100 to 300, which is 46000 pixels, and the check below asks
    // for more than half of them, 23000.
    const int rightWhite = countIn(w * 72 / 100, w * 95 / 100, h / 6, h / 2, white);
    EXPECT_GT(rightWhite, (w * 23 / 100) * (h / 3) / 2) << "the tree fills the Explorer window";
    // Multiplying before dividing keeps the percentage in whole numbers; dividing first would give
    // 0 for a width below 100 and coarse steps above it.
    const int x0 = w * 28 / 100, x1 = w * 66 / 100, y0 = h * 77 / 100, y1 = h * 91 / 100;
    const int leftLowWhite = countIn(x0, x1, y0, y1, white);
    const int leftLowDark = countIn(x0, x1, y0, y1, dark);
    EXPECT_GT(leftLowWhite, (x1 - x0) * (y1 - y0) / 2) << "the progress box is in the lower left";
    EXPECT_GT(leftLowDark, 200) << "the banner's text shows in it";
    // the tree's items are drawn in it
    EXPECT_GT(countIn(w * 72 / 100, w * 95 / 100, h / 10, h / 2, dark), 100);
}

int main(int argc, char **argv) {
    // Must come before the QApplication, which chooses its platform when it is constructed; the
    // windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets cannot be made without it, and it lives until the tests have run. Qt takes its own
    // options out of the arguments first, and GoogleTest then reads what is left.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
