// The batch manager's window offscreen, with stand-in engines: the rows follow their runs to the end,
// Abort, Open log and View result act on their own run, closing asks while runs go on, and a second
// manager hands its run to the first.
#include "platform/qt/eventwait_test.h"
#include "platform/vrkmanager/ui/managerwindow.h"
#include "platform/vrkmanager/ui/runrequests.h"

#include "engine/testsupport/scratchfolder.h"
#include "platform/scriptedprompt.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using quarvo::waitUntil;

void write(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Stand-in engines, started in the script's folder with "RUNSCRIPT <script>".
const char *const kSucceeds = "printf '0%% Starting...\\r\\n' > Progress.txt\n"
                              "printf '[t] Start Logging...\\r\\n' > InvLog.prg\n"
                              "sleep 0.3\n"
                              "printf '57.0%% 00:00:09\\r\\n' > Progress.txt\n"
                              "printf '[t] Iteration 3\\r\\n' >> InvLog.prg\n"
                              "while [ ! -f go ]; do sleep 0.05; done\n"
                              "printf 'model' > InvModelOutput.vwer\n"
                              "printf '[t] Inversion Correctly Run\\r\\n[t] Complete\\r\\n' >> InvLog.prg\n"
                              "exit 0";
const char *const kWaitsForAbort = "printf '[t] Start Logging...\\r\\n' > InvLog.prg\n"
                                   "while [ ! -f Abort.txt ]; do sleep 0.05; done\n"
                                   "rm Abort.txt; printf '[t] Aborted\\r\\n' >> InvLog.prg; exit 1";

// The columns the tests read: mode 0, folder 1, progress 3, last log line 4, elapsed 5, end 7.
constexpr int kEnd = 7;

struct Manager {
    fs::path dir = testFolder("vrkwindow");
    quarvo::ScriptedPrompt prompt;
    std::vector<QStringList> started;
    vrkmanagerui::ManagerWindow window{prompt, dir.string()};

    Manager() {
        window.startProgram = [this](const QString &program, const QStringList &args) {
            started.push_back(QStringList{program} + args);
            return true;
        };
        window.show();
    }
    // A run folder with a script and a stand-in engine of its own.
    void start(const std::string &name, const std::string &body) {
        fs::create_directories(dir / name);
        write(dir / name / "InvScript.txt", "RUNINVERSION\r\n");
        const fs::path engine = dir / name / "engine.sh";
        write(engine, "#!/bin/sh\n" + body + "\n");
        fs::permissions(engine, fs::perms::owner_all);
        window.startRun(engine.string(), (dir / name / "InvScript.txt").string(),
                        vrkmanager::RunMode::Inversion);
    }
    QString cell(int row, int column) const { return window.table()->item(row, column)->text(); }
    QPushButton *button(const char *name, int row) const {
        return window.findChild<QPushButton *>(QString("%1_%2").arg(name).arg(row));
    }
};

} // namespace

TEST(ManagerWindow, RowsFollowTheirRunsToTheEndAndAbortStopsOnlyItsOwn) {
    Manager m;
    m.start("first", kSucceeds);
    EXPECT_EQ(m.cell(0, 0), "inversion");
    EXPECT_EQ(m.cell(0, 1), "first");
    EXPECT_EQ(m.window.table()->item(0, 1)->toolTip().toStdString(), (m.dir / "first").string());
    EXPECT_EQ(m.cell(0, kEnd), "Running");
    ASSERT_TRUE(waitUntil([&] { return m.cell(0, 3) == QString("57.0% 00:00:09"); }, 5000))
        << m.cell(0, 3).toStdString();
    EXPECT_EQ(m.cell(0, 4), "[t] Iteration 3");
    EXPECT_FALSE(m.button("cmdViewResult", 0)->isEnabled());

    // A second run joins the list while the first goes on; its Abort stops it alone.
    m.start("second", kWaitsForAbort);
    ASSERT_EQ(m.window.table()->rowCount(), 2);
    ASSERT_TRUE(m.button("cmdAbort", 1)->isEnabled());
    m.button("cmdAbort", 1)->click();
    EXPECT_EQ(m.cell(1, kEnd), "Aborting...");
    EXPECT_FALSE(m.button("cmdAbort", 1)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return m.cell(1, kEnd) == QString("Aborted"); }, 5000))
        << m.cell(1, kEnd).toStdString();
    EXPECT_EQ(m.cell(0, kEnd), "Running");

    write(m.dir / "first" / "go", "");
    ASSERT_TRUE(waitUntil([&] { return m.cell(0, kEnd) == QString("Inversion Correctly Run"); }, 5000))
        << m.cell(0, kEnd).toStdString();
    EXPECT_EQ(m.cell(0, 4), "[t] Complete");
    const QString elapsed = m.cell(0, 5);
    QTest::qWait(1100);
    EXPECT_EQ(m.cell(0, 5), elapsed) << "the time stops at the end";
    EXPECT_FALSE(m.button("cmdAbort", 0)->isEnabled());

    // View result starts the viewer on the run's model itself, which its title then names.
    ASSERT_TRUE(m.button("cmdViewResult", 0)->isEnabled());
    m.button("cmdViewResult", 0)->click();
    ASSERT_EQ(m.started.size(), 1u);
    ASSERT_EQ(m.started[0].size(), 2);
    EXPECT_EQ(m.started[0][1].toStdString(), (m.dir / "first" / "InvModelOutput.vwer").string());

    // Open log shows the run's log.
    m.button("cmdOpenLog", 0)->click();
    ASSERT_NE(m.window.logView(0), nullptr);
    EXPECT_TRUE(m.window.logView(0)->isVisible());
    EXPECT_TRUE(m.window.logView(0)->toPlainText().contains("Inversion Correctly Run"));
    // Nothing goes on: the window closes without a question.
    EXPECT_TRUE(m.window.close());
    EXPECT_TRUE(m.prompt.shown().empty());
}

TEST(ManagerWindow, AnEngineThatCannotStartAndAFailedRunSayWhy) {
    Manager m;
    m.window.startRun((m.dir / "no-engine").string(), (m.dir / "InvScript.txt").string(),
                      vrkmanager::RunMode::Forward);
    EXPECT_EQ(m.cell(0, 0), "forward model");
    EXPECT_EQ(m.cell(0, kEnd).toStdString(),
              (m.dir / "no-engine").string() + " cannot be started: No such file or directory");
    // The engine closes a failed run's log with "Aborted": the last-line column shows the error instead.
    m.start("failing",
            "printf 'Error: Bad Parameter\\r\\nA layer is above the ground\\r\\n"
            "Script Finished (error)\\r\\n[2026/12/18 00:43:12] Aborted\\r\\n' > InvLog.prg; exit 1");
    ASSERT_TRUE(
        waitUntil([&] { return m.cell(1, kEnd) == QString("Exit code 1: Error: Bad Parameter"); }, 5000))
        << m.cell(1, kEnd).toStdString();
    EXPECT_EQ(m.window.table()->item(1, kEnd)->toolTip(),
              "Error: Bad Parameter (exit code 1)\nA layer is above the ground");
    EXPECT_EQ(m.cell(1, 4), "Error: Bad Parameter: A layer is above the ground");
    EXPECT_EQ(m.window.table()->item(1, kEnd)->foreground().color(), QColor(190, 0, 0));
    EXPECT_FALSE(m.button("cmdViewResult", 1)->isEnabled());
}

// A run that went through with warnings keeps its success line, its last-line cell counts them in the
// attention colour, and Open log marks them and goes from one to the next.
TEST(ManagerWindow, ARunThatWentThroughWithWarningsIsMarkedAndItsLogShowsThem) {
    Manager m;
    const std::string stamp = "[2026/12/18 00:43:12] ";
    const std::string warning = stamp + "Warning: Too much itarations, bad accuracy probable\\r\\n";
    m.start("warned", "printf '" + stamp + "Iteration 1\\r\\n" + warning + stamp + "Iteration 2\\r\\n" +
                          warning + "Error: The inversion stops with the model of iteration 1\\r\\n" + stamp +
                          "Inversion Correctly Run\\r\\n' > InvLog.prg; exit 0");
    ASSERT_TRUE(waitUntil([&] { return m.window.run(0).ended(); }, 5000));
    m.window.refresh();
    EXPECT_EQ(m.cell(0, kEnd), "Inversion Correctly Run");
    EXPECT_EQ(m.window.table()->item(0, kEnd)->foreground().color(), QColor(0, 120, 0));
    EXPECT_EQ(m.cell(0, 4),
              "Error: The inversion stops with the model of iteration 1 (and 2 other warnings)");
    EXPECT_EQ(m.window.table()->item(0, 4)->foreground().color(), QColor(170, 90, 0));
    EXPECT_TRUE(m.window.table()->item(0, 4)->toolTip().startsWith("2 warnings, 1 error in the log:\n"));

    m.button("cmdOpenLog", 0)->click();
    QPlainTextEdit *log = m.window.logView(0);
    ASSERT_NE(log, nullptr);
    auto *dialog = log->window();
    EXPECT_EQ(dialog->findChild<QLabel *>("lblNotices")->text(), "2 warnings, 1 error in the log.");
    EXPECT_EQ(log->extraSelections().size(), 3) << "each warning and error line marked";
    EXPECT_EQ(log->textCursor().blockNumber(), 1) << "the log opens on the first warning";
    auto *next = dialog->findChild<QPushButton *>("cmdNextNotice");
    ASSERT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(log->textCursor().blockNumber(), 3);
    next->click();
    EXPECT_EQ(log->textCursor().blockNumber(), 4);
    next->click();
    EXPECT_EQ(log->textCursor().blockNumber(), 1) << "past the last, the first again";
}

// The main program fills the screen with its menu and tool bar at the top: the manager opens clear of them,
// and where the user last left it once it has been moved and closed.
TEST(ManagerWindow, OpensBelowTheMainProgramsToolBarOrWhereTheUserLeftIt) {
    const fs::path dir = testFolder("vrkplace");
    quarvo::IniStore store((dir / "VRKmanager.ini").string());
    quarvo::ScriptedPrompt prompt;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        vrkmanagerui::ManagerWindow window(prompt, dir.string());
        window.placeOnScreen(store);
        window.show();
        QApplication::processEvents();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << "on the screen";
        EXPECT_GE(frame.top(), screen.top() + screen.height() / 3) << "clear of the menu and tool bar";
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 2) << "centred";
        window.move(screen.left() + 30, screen.top() + 90);
        window.resize(500, 200);
        QApplication::processEvents();
        EXPECT_TRUE(window.close());
    }
    quarvo::IniStore reopened(store.path()); // as the next start of the program reads it
    vrkmanagerui::ManagerWindow again(prompt, dir.string());
    again.placeOnScreen(reopened);
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(screen.left() + 30, screen.top() + 90));
    EXPECT_EQ(again.size(), QSize(500, 200));
}

TEST(ManagerWindow, TheEndColumnKeepsTheExitCodeAndTheStartOfALongError) {
    Manager m;
    const std::string error = "Error: Can not load the file /home/surveyor/field campaigns/2026/site north/"
                              "line_12.ERTprj/DataInput.data";
    m.start("failing", "printf '" + error + "\\r\\nScript Finished (error)\\r\\n' > InvLog.prg; exit 3");
    QTableWidget *table = m.window.findChild<QTableWidget *>("tblRuns");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return m.window.run(0).ended(); }, 5000));
    m.window.refresh();
    const QTableWidgetItem *end = table->item(0, kEnd);
    EXPECT_EQ(end->toolTip().toStdString(), error + " (exit code 3)");
    // What the cell shows at the window's own width: the code and the error's start.
    const QString shown =
        table->fontMetrics().elidedText(end->text(), Qt::ElideRight, table->columnWidth(kEnd) - 8);
    EXPECT_TRUE(shown.startsWith("Exit code 3: Error: Can not load")) << shown.toStdString();
    EXPECT_LT(shown.size(), end->text().size()) << "the error is longer than the cell";
}

// An inversion that stopped early among many solver warnings: its row shows, at the window's own width, that
// it stopped and which model it kept; the iteration's reason and the other warnings follow.
TEST(ManagerWindow, AStoppedRunShowsTheStopAndTheModelKept) {
    Manager m;
    const std::string stamp = "[2026/12/18 00:43:12] ";
    std::string log;
    for (int i = 0; i < 69; ++i)
        log += stamp + "Warning: Too much itarations, bad accuracy probable\\r\\n";
    log += stamp +
           "Warning: Iteration 8 found no model with a smaller data misfit (best trial 5.100000 against "
           "4.200000), the inversion stops with the model of iteration 7\\r\\n" +
           stamp + "Inversion Correctly Run\\r\\n";
    m.start("stopped", "printf '" + log + "' > InvLog.prg; exit 0");
    ASSERT_TRUE(waitUntil([&] { return m.window.run(0).ended(); }, 5000));
    m.window.refresh();
    QTableWidget *table = m.window.findChild<QTableWidget *>("tblRuns");
    ASSERT_NE(table, nullptr);
    const QTableWidgetItem *cell = table->item(0, 4);
    EXPECT_EQ(cell->text().toStdString(),
              "The inversion stops with the model of iteration 7 (and 69 other warnings): Iteration 8 "
              "found no model with a smaller data misfit (best trial 5.100000 against 4.200000)");
    const QString shown =
        table->fontMetrics().elidedText(cell->text(), Qt::ElideRight, table->columnWidth(4) - 8);
    EXPECT_TRUE(shown.startsWith("The inversion stops with the model of iteration 7")) << shown.toStdString();
    EXPECT_EQ(m.cell(0, kEnd), "Inversion Correctly Run");
}

TEST(ManagerWindow, ClosingWhileARunGoesOnAbortsItOrLeavesItRunning) {
    for (const auto answer :
         {quarvo::PromptAnswer::Cancel, quarvo::PromptAnswer::Yes, quarvo::PromptAnswer::No}) {
        Manager m;
        m.start("run", kWaitsForAbort);
        m.prompt.answer(answer);
        const bool closed = m.window.close();
        ASSERT_EQ(m.prompt.shown().size(), 1u);
        EXPECT_EQ(m.prompt.shown()[0].style.buttons, quarvo::PromptButtons::YesNoCancel);
        EXPECT_EQ(closed, answer != quarvo::PromptAnswer::Cancel);
        if (answer == quarvo::PromptAnswer::Yes) {
            // The abort file is written: the engine stops on its own.
            ASSERT_TRUE(
                waitUntil([&] { return m.window.run(0).state() != vrkmanager::RunState::Running; }, 1000));
            ASSERT_TRUE(waitUntil([&] { return !fs::exists(m.dir / "run" / "Abort.txt"); }, 5000));
        } else {
            QTest::qWait(300);
            EXPECT_FALSE(m.window.run(0).ended());
            EXPECT_FALSE(fs::exists(m.dir / "run" / "Abort.txt"));
            // The test's own clean-up of its engine: it must have stopped before its folder goes, or it
            // would wait for the abort file in a folder that no longer exists.
            write(m.dir / "run" / "Abort.txt", "");
            ASSERT_TRUE(waitUntil([&] { return !fs::exists(m.dir / "run" / "Abort.txt"); }, 5000));
        }
    }
}

namespace {

// A socket's path is short (108 bytes at most), as a runtime folder's is.
QString runtimeFolder() {
    static QTemporaryDir folder(QDir::tempPath() + QString("/vrk-%1-XXXXXX").arg(::getpid()));
    return folder.path();
}

} // namespace

TEST(RunRequests, EachDesktopOfTheUserHasItsOwnPrivateManager) {
    const QString runtime = runtimeFolder();
    const QString name = vrkmanagerui::serverName("/opt/q/VRKmanager", ":0", runtime);
    EXPECT_EQ(QFileInfo(name).absolutePath(), runtime) << "the user's own runtime folder";
    EXPECT_EQ(vrkmanagerui::serverName("/opt/q/VRKmanager", ":0", runtime), name);
    EXPECT_NE(vrkmanagerui::serverName("/opt/q/VRKmanager", ":1", runtime), name) << "a second desktop";
    EXPECT_NE(vrkmanagerui::serverName("/opt/r/VRKmanager", ":0", runtime), name) << "another installation";
    EXPECT_EQ(vrkmanagerui::serverName("/opt/q/VRKmanager", ":0", ""), "")
        << "no runtime folder, no hand-over";

    // The socket is the user's alone.
    vrkmanagerui::RequestServer server(name, [](const QStringList &) { return true; });
    ASSERT_TRUE(server.listening());
    EXPECT_EQ(QFileInfo(name).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}

TEST(RunRequests, ASecondManagerHandsItsRunToTheListeningOne) {
    const QString name =
        vrkmanagerui::serverName(QString("/tmp/VRKmanager-test-%1").arg(::getpid()), ":62", runtimeFolder());
    EXPECT_FALSE(vrkmanagerui::handOver(name, {"engine", "script", "INV"}, 300)) << "nobody listens";
    std::vector<QStringList> taken;
    vrkmanagerui::RequestServer server(name, [&taken](const QStringList &r) {
        taken.push_back(r);
        return r.size() == 3;
    });
    ASSERT_TRUE(server.listening());
    // The hand-over waits for the answer, which the server gives from the event loop: a second thread asks.
    bool handed = false;
    std::thread asker([&] {
        handed = vrkmanagerui::handOver(name, {"QuarvoVRK64", "/r/Inv Script.txt", "INV"});
    });
    ASSERT_TRUE(waitUntil([&] { return !taken.empty(); }, 5000));
    QTest::qWait(100);
    asker.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(taken[0], (QStringList{"QuarvoVRK64", "/r/Inv Script.txt", "INV"}));
}

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
