// The project tree with the project's real windows, offscreen: every item of both project kinds, clicked
// once and twice, in a project opened from the menus and one opened by the command line, opens the window
// its row names and no other, and leaves the bold mark on the clicked row.
#include "mainapp/app/projectwindows.h"
#include "mainapp/app/startup.h"
#include "mainapp/shell/ui/controls_test.h"
#include "mainapp/shell/ui/explorer.h"
#include "mainapp/shell/ui/mainwindow.h"
#include "mainapp/shell/ui/workform.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/qt/eventwait_test.h"
#include "platform/scriptedprompt.h"
#include "platform/settings/inistore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace shell;

namespace {

using quarvo::waitUntil;

// Stands in for the process launcher: it reports success without starting anything and keeps the
// program path, dropping the arguments and the folder.
struct RecordingStarter : quarvo::ProcessStarter {
    std::vector<std::string> programs;
    bool start(const std::string &program, const std::vector<std::string> &, const std::string &) override {
        programs.push_back(program);
        return true;
    }
};

// How a test project is opened: through the menu action and the load button, or through
// openWhenShown as the command line does it.
enum class Road { Menus, CommandLine };

// A whole program in a temporary folder with scripted boxes. The member order matters: the
// settings path is built from the folder, and on destruction the window goes before the session,
// and the session before the services it was given.
struct Project {
    QTemporaryDir dir;
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{dir.filePath("Quarvo64.ini").toStdString()};
    RecordingStarter starter;
    std::unique_ptr<ProjectSession> session;
    std::unique_ptr<MainWindow> window;

    // Returns with the project open and the data set loaded on either road, which is the state the
    // row tables below assume.
    Project(const std::string &kind, Road road) {
        QDir(dir.path()).mkpath("bin");
        // The sequence designer beside the program, for "Schedule Maker".
        QFile designer(dir.filePath("bin/QuarvoSequencer"));
        designer.open(QIODevice::WriteOnly);
        designer.write("#!/bin/sh\n");
        designer.close();
        // The script gets the owner's execute right like a real program, though RecordingStarter
        // will not run it.
        designer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder holding the designer is passed as the program folder, which is why the
        // Schedule Maker check expects the path under bin.
        session = std::make_unique<ProjectSession>(SessionServices{prompt,
                                                                   dialog,
                                                                   paths,
                                                                   starter,
                                                                   dir.filePath("bin").toStdString(),
                                                                   dir.filePath("data").toStdString(),
                                                                   {},
                                                                   1,
                                                                   0,
                                                                   0});
        window = std::make_unique<MainWindow>(*session, Services{{}, {}, {}, makeProjectWindows});
        window->resize(1400, 950);
        window->show();
        const std::string data = QUARVO_EXAMPLES "/survey.data";
        if (road == Road::Menus) {
            control(*window, kind == "Survey Design" ? "mnuSurvey" : "mnuInversion")->trigger();
            // The answer has to be queued before the click, because the load command asks for its
            // file during the click.
            dialog.answer(data);
            window->workForm()->findChild<QAbstractButton *>("cmdInputSchedFile")->click();
        } else {
            openWhenShown(*window, {kind, data});
            // The project arrives later from openWhenShown's timer, so the events must run until
            // the data is in. This is an EXPECT because GoogleTest's ASSERT macros cannot be used
            // in a constructor.
            EXPECT_TRUE(
                waitUntil([&] { return session->isOpen() && session->state() == ShellState::DataLoaded; }));
        }
        // Forgets the boxes that loading may have shown, so tests that count prompts start from
        // zero.
        prompt.clear();
    }

    // The project's windows by the names the tree's table uses.
    std::map<std::string, QWidget *> windows() const {
        // An entry can be null: a Survey Design project, for one, gets no inverse set up window.
        // Users of this map test the pointer first unless the project kind guarantees the window.
        const ProjectWindows &w = window->projectWindows();
        return {{"work", window->workForm()},
                {"import", w.import ? w.import->window() : nullptr},
                {"mesh", w.mesh ? w.mesh->window() : nullptr},
                {"reciprocals", w.reciprocals},
                {"cross cable", w.crossCable},
                {"forward set up", w.forwardSetUp},
                {"inverse set up", w.inverseSetUp}};
    }
    // Visible here includes windows covered by others, so comparing two of these sets tells what a
    // click opened, while front() tells what it raised.
    std::set<std::string> shown() const {
        std::set<std::string> out;
        for (const auto &[name, w] : windows())
            if (w && w->isVisible())
                out.insert(name);
        return out;
    }
    // The project window in front of the others, or "" when a window of another kind is in front.
    std::string front() const {
        // Qt lists the stacking order from bottom to top, so the reverse walk meets the front
        // window first.
        const auto order = window->area()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            // The Explorer is passed over because a click in its tree can bring it to the front
            // itself, which would hide the answer.
            if (!(*it)->isVisible() || (*it)->widget() == window->explorer())
                continue;
            // The first window that gets this far decides: if it is none of the named ones, the
            // result is empty even when a project window lies beneath it.
            for (const auto &[name, w] : windows())
                if (w && (*it)->widget() == w)
                    return name;
            return "";
        }
        return "";
    }
    // Gathers every bold item instead of stopping at the first, so a mark left behind on an
    // earlier row shows up as a second name.
    std::set<std::string> boldTexts() const {
        std::set<std::string> out;
        for (QTreeWidgetItemIterator it(window->explorer()->tree()); *it; ++it)
            if ((*it)->font(0).bold())
                out.insert((*it)->text(0).toStdString());
        return out;
    }
    // Gives the first match in tree order, or null when no item has exactly this text.
    QTreeWidgetItem *item(const std::string &text) const {
        for (QTreeWidgetItemIterator it(window->explorer()->tree()); *it; ++it)
            if ((*it)->text(0).toStdString() == text)
                return *it;
        return nullptr;
    }
    // Leaves out the main window. Compared before and after a click, the list reveals a box or a
    // loose window that the click left open.
    std::vector<QWidget *> visibleTopLevels() const {
        std::vector<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window.get())
                out.push_back(w);
        return out;
    }

    // A user's click, or double click, on the item: the presses go to the screen point where the item was
    // when the first press came, wherever the tree is by the second.
    void click(const std::string &text, bool twice) {
        QTreeWidget *tree = window->explorer()->tree();
        QTreeWidgetItem *target = item(text);
        // A failed ASSERT leaves only this function; the calling test goes on to its own checks.
        ASSERT_NE(target, nullptr) << text;
        // Scrolling must come before the rectangle is read, since the rectangle is relative to the
        // viewport and changes with the scroll position.
        tree->scrollToItem(target);
        const QPoint global = tree->viewport()->mapToGlobal(tree->visualItemRect(target).center());
        auto send = [&](QEvent::Type type) {
            QWidget *viewport = tree->viewport();
            // The local point is worked out anew for each event. With the viewport's top at 100
            // and the item at screen height 150, the local height is 50; if the tree has moved
            // down to 120 by the next press, it is 30.
            const QPoint local = viewport->mapFromGlobal(global);
            // The last but one argument is the set of buttons still held after the event, hence
            // none on a release.
            QMouseEvent e(type, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
            // Work queued by one press runs before the next is sent, so windows may open or move
            // between the two halves of a double click.
            QApplication::processEvents();
        };
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        // Qt reports the second press of a double click as a DblClick event in place of a Press,
        // so the full order is press, release, double click, release.
        if (twice) {
            send(QEvent::MouseButtonDblClick);
            send(QEvent::MouseButtonRelease);
        }
        QApplication::processEvents();
    }
};

// One tree item and what a click on it must do, whether single or double.
struct Row {
    const char *text;
    const char *opens;       // the window shown in front; "" when the item opens none
    bool fileDialog = false; // the item asks for a file (a cancel ends it)
};

// In tree order, with the data set loaded (every item enabled but "Import field data").
const std::vector<Row> kInversionRows{
    {"Schedule", ""},
    {"Data Set", "import"},
    {"survey.data", "import"},
    {"Data Quality Control", ""},
    {"Pseudo Plots", "import"},
    {"Reciprocals Check", "reciprocals"},
    {"Cross Cable Data Plots", "cross cable"},
    {"Mesh and Resistivity/IP Model", ""},
    {"Make Mesh", "mesh"},
    {"Make Resistivity/IP Model", "mesh"},
    {"Export Mesh and Resistivity Model", ""},
    {"Export Mesh and IP Model", ""},
    {"Import Mesh and Model", "", true},
    {"Load Resistivity Model", "", true},
    {"Load IP Model", "", true},
    {"Import Resistivity/IP Model from XYZ File", "", true},
    {"Data Inversion", ""},
    {"DI workspace", "work"},
    {"Forward solver set up", "forward set up"},
    {"Inverse solver set up", "inverse set up"},
    {"Sensitivity Analysis", ""},
    {"SA workspace", "import"},
};
// Compared with the inversion table, the quality control and inversion rows are gone, and the
// forward modeling rows take their place with the work form and the forward set up.
const std::vector<Row> kSurveyRows{
    {"Schedule", ""},
    {"Data Set", "import"},
    {"survey.data", "import"},
    {"Mesh and Resistivity/IP Model", ""},
    {"Make Mesh", "mesh"},
    {"Make Resistivity/IP Model", "mesh"},
    {"Export Mesh and Resistivity Model", ""},
    {"Export Mesh and IP Model", ""},
    {"Import Mesh and Model", "", true},
    {"Load Resistivity Model", "", true},
    {"Load IP Model", "", true},
    {"Import Resistivity/IP Model from XYZ File", "", true},
    {"Forward Modeling", ""},
    {"FM workspace", "work"},
    {"FM set up", "forward set up"},
    {"Sensitivity Analysis", ""},
    {"SA workspace", "import"},
};

struct Case {
    const char *kind;
    Road road;
    bool twice;
};

// Has no state of its own; each case builds a fresh Project from its parameters.
class TreeClicks : public ::testing::TestWithParam<Case> {};

TEST_P(TreeClicks, EachItemOpensItsOwnWindowAndTakesTheBoldMark) {
    const Case c = GetParam();
    Project p(c.kind, c.road);
    const auto &rows = std::string(c.kind) == "Survey Design" ? kSurveyRows : kInversionRows;
    // All rows share one project, so windows opened by earlier rows stay visible and each row is
    // judged by the change it makes.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const std::set<std::string> before = p.shown();
        // The dialog keeps a running list of its uses, so the count before the click is subtracted
        // from the count after it.
        const std::size_t dialogs = p.dialog.uses().size();
        const auto topLevels = p.visibleTopLevels();
        p.click(row.text, c.twice);
        std::set<std::string> opened;
        for (const std::string &name : p.shown())
            if (!before.count(name))
                opened.insert(name);
        const std::string opens = row.opens;
        if (opens.empty()) {
            // The streamed name is evaluated only when the check fails, and then the set has at
            // least one element, so begin() can be dereferenced.
            EXPECT_TRUE(opened.empty()) << *opened.begin();
        } else {
            // Nothing new is also right when the window was already showing: "Data Set" and
            // "survey.data" both name the import window, so the second adds nothing and the front
            // check has to prove the row.
            EXPECT_TRUE(opened.empty() || opened == std::set<std::string>{opens}) << *opened.begin();
            EXPECT_EQ(p.front(), opens);
        }
        // A file is asked for once, and only by the items that need one.
        EXPECT_EQ(p.dialog.uses().size() - dialogs, row.fileDialog ? 1u : 0u);
        EXPECT_EQ(p.visibleTopLevels(), topLevels);
        // "SA workspace" is the exception: it brings the import window to the front, yet no item
        // at all is expected to be bold. Other rows expect their own text and nothing else.
        const std::set<std::string> bold = opens == "import" && std::string(row.text) == "SA workspace"
                                               ? std::set<std::string>{}
                                               : std::set<std::string>{row.text};
        EXPECT_EQ(p.boldTexts(), bold);
    }
    // "Import field data" is grey once a data set is loaded: a click changes nothing, not even the bold mark.
    if (std::string(c.kind) == "Data Inversion") {
        // The last table row left no bold mark, so this click first sets a known window and mark
        // that the grey item could disturb.
        p.click("DI workspace", false);
        const auto shown = p.shown();
        p.click("Import field data", c.twice);
        EXPECT_EQ(p.shown(), shown);
        EXPECT_EQ(p.front(), "work");
        EXPECT_EQ(p.boldTexts(), std::set<std::string>{"DI workspace"});
    } else {
        p.click("Schedule Maker", c.twice);
        // The starter has recorded since the project was built, so a count of one shows both that
        // no table row started a program and that a double click starts the designer once. It also
        // guards the index below.
        ASSERT_EQ(p.starter.programs.size(), 1u) << p.prompt.shown().size();
        EXPECT_EQ(p.starter.programs[0], p.dir.filePath("bin/QuarvoSequencer").toStdString());
    }
}

// Two kinds, two roads and two ways of clicking give eight cases.
INSTANTIATE_TEST_SUITE_P(BothKindsBothRoads, TreeClicks,
                         ::testing::Values(Case{"Data Inversion", Road::Menus, false},
                                           Case{"Data Inversion", Road::Menus, true},
                                           Case{"Data Inversion", Road::CommandLine, false},
                                           Case{"Data Inversion", Road::CommandLine, true},
                                           Case{"Survey Design", Road::Menus, false},
                                           Case{"Survey Design", Road::Menus, true},
                                           Case{"Survey Design", Road::CommandLine, false},
                                           Case{"Survey Design", Road::CommandLine, true}),
                         [](const auto &info) {
                             // Test names may not contain spaces, so the kind is reduced to one
                             // word by its first letter. An inversion project opened from the
                             // menus and clicked twice becomes InversionFromMenusDoubleClick.
                             return std::string(info.param.kind[0] == 'D' ? "Inversion" : "Survey") +
                                    (info.param.road == Road::Menus ? "FromMenus" : "FromCommandLine") +
                                    (info.param.twice ? "DoubleClick" : "SingleClick");
                         });

// The close box of a project window that the quality control or the mesh part makes asks the project
// question through the main window: No keeps the project and the window, Yes closes the project.
TEST(ProjectWindows, TheirCloseBoxesAskTheProjectQuestionOfTheMainWindow) {
    // Each window needs a project of its own, because the Yes at the end closes it.
    for (const char *name : {"mesh", "reciprocals", "cross cable"}) {
        SCOPED_TRACE(name);
        Project p("Data Inversion", Road::Menus);
        // The parent is the MDI subwindow around the project window; closing that is what its
        // close box does.
        QWidget *sub = p.windows().at(name)->parentWidget();
        p.prompt.answer(quarvo::PromptAnswer::No);
        sub->close();
        // The question may come only after close() has returned, so the test lets events run until
        // one box has been recorded.
        ASSERT_TRUE(waitUntil([&] { return p.prompt.shown().size() == 1; }));
        EXPECT_NE(p.prompt.shown()[0].text.find("Do you really want to quit this Data Inversion project?"),
                  std::string::npos);
        EXPECT_TRUE(p.session->isOpen());
        p.prompt.answer(quarvo::PromptAnswer::Yes);
        // The same pointer can be used again because the No above kept the window along with the
        // project.
        sub->close();
        EXPECT_TRUE(waitUntil([&] { return !p.session->isOpen(); }));
    }
}

TEST(StartUp, CommandLineProjectOpensItsWorkspacesAtTheSizeOfTheMenus) {
    std::map<Road, std::pair<QRect, QRect>> places; // the work form's and the Explorer window's
    for (const Road road : {Road::Menus, Road::CommandLine}) {
        // Each road gets its own folder and settings file, so nothing stored by the first run can
        // influence the places measured in the second.
        QTemporaryDir dir;
        quarvo::ScriptedPrompt prompt;
        quarvo::ScriptedFileDialog dialog;
        quarvo::IniStore paths{dir.filePath("Quarvo64.ini").toStdString()};
        RecordingStarter starter;
        ProjectSession session(SessionServices{prompt,
                                               dialog,
                                               paths,
                                               starter,
                                               dir.path().toStdString(),
                                               dir.filePath("data").toStdString(),
                                               {},
                                               1,
                                               0,
                                               0});
        MainWindow window(session, Services{{}, {}, {}, makeProjectWindows});
        window.showMaximized();
        if (road == Road::Menus) {
            // Gives the maximised window time to reach its final size, a wait that openWhenShown
            // does for itself on the other road.
            QTest::qWait(300);
            control(window, "mnuInversion")->trigger();
        } else {
            // The empty file name leaves the project without data, as the menu action does on the
            // other road.
            openWhenShown(window, {"Data Inversion", ""});
            // The limit of 5000 ms lies above the 3000 ms after which openWhenShown stops waiting
            // for a steady size.
            ASSERT_TRUE(waitUntil([&] { return session.isOpen(); }, 5000));
        }
        // The rectangles are those of the surrounding subwindows, copied out before the window is
        // destroyed at the end of this pass.
        places[road] = {window.workForm()->parentWidget()->geometry(),
                        window.explorer()->parentWidget()->geometry()};
    }
    EXPECT_EQ(places[Road::CommandLine], places[Road::Menus]);
    // Equal places alone would also hold if both roads gave tiny windows, so a least width is
    // checked too.
    EXPECT_GT(places[Road::Menus].first.width(), 600);
}

} // namespace

int main(int argc, char **argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
