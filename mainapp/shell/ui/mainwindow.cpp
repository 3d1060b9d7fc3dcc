/*
 * Turns menu, toolbar and tree commands into work on one ProjectSession and holds the open
 * project's windows in an MDI area. The constructor builds the actions first, then subscribes to
 * the session, whose events redraw the tree and set which actions are enabled. newProject makes
 * the windows and closeProjectWindows drops them, so the window pointers are null between
 * projects. A tree click, or a linked menu entry that finds its tree item, goes through nodeClick
 * to runTreeAction, which hides, shows and places windows and calls the workspaces. Conversions
 * run in a separate process and report when it ends.
 */
#include "mainapp/shell/ui/mainwindow.h"

#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/shell/programs.h"
#include "mainapp/shell/treeclicks.h"
#include "mainapp/shell/ui/dialogreturn.h"
#include "mainapp/shell/ui/explorer.h"
#include "mainapp/shell/ui/workform.h"
#include "platform/filedialog.h"
#include "platform/process.h"
#include "platform/prompt.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/helpwindow.h"
#include "platform/replacequestion.h"
#include "platform/settings/inistore.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#ifndef QUARVO_VERSION_MAJOR
// A build that defines no version gets 0.0.0 in the about box. Only the major number is tested, so
// a build that defines it must define the other two as well.
#define QUARVO_VERSION_MAJOR 0
#define QUARVO_VERSION_MINOR 0
#define QUARVO_VERSION_PATCH 0
#endif

namespace shell {

// Turns a packed colour number into a QColor, with red in the lowest byte, then green, then blue:
// 0xFF8040 gives red 64, green 128 and blue 255. The button face value is tested first because it
// stands for a palette colour, looked up at each call, and not for a number to be unpacked.
QColor workspaceColor(unsigned value) {
    if (value == kButtonFaceColor)
        return QApplication::palette().color(QPalette::Button);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The session is held by reference and must outlive the window, which uses it up to its
// destructor. Toolbar and menus are built before anything calls applyState, because that goes
// through all the registered actions without testing for null.
MainWindow::MainWindow(ProjectSession &session, Services services, QWidget *parent)
    : QMainWindow(parent), session_(session), s_(std::move(services)) {
    // Start-up: caption, data folder next to the program's folder, the about box loaded hidden.
    setWindowTitle(kAppTitle);
    setObjectName("MDIStart");
    new DialogReturn(this); // a modal dialog minimised by the window manager comes back with this window
    area_ = new QMdiArea(this);
    area_->setBackground(QApplication::palette().color(QPalette::Dark));
    setCentralWidget(area_);
    buildToolbar();
    buildMenus();
    const QDir programDir(QString::fromStdString(session_.services().programFolder));
    // The data folder is looked for beside the program folder: /opt/quarvo/bin gives
    // /opt/quarvo/QuarvoDATA once cleanPath has resolved the "..". When there is no such folder,
    // initialFolder_ is left as it is and the file dialog's name is not set here.
    const QString data = QDir::cleanPath(programDir.absoluteFilePath("../QuarvoDATA"));
    if (QFileInfo(data).isDir()) {
        initialFolder_ = data.toStdString();
        session_.dialog().fileName = initialFolder_ + "/";
    }
    about_ = new QDialog(this);
    about_->setObjectName("frmAbout");
    about_->setWindowTitle(QString::fromStdString(aboutCaption()));
    about_->setStyleSheet("QDialog { background: white; }");
    auto *aboutLayout = new QVBoxLayout(about_);
    auto *title = new QLabel(
        QString::fromStdString(aboutTitle(QUARVO_VERSION_MAJOR, QUARVO_VERSION_MINOR, QUARVO_VERSION_PATCH))
            .replace("\r\n", "\n"),
        about_);
    title->setObjectName("lblTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setFont(QFont("Verdana", 10, QFont::Bold));
    auto *description = new QLabel(kAboutDescription, about_);
    description->setObjectName("lblDescription");
    description->setAlignment(Qt::AlignCenter);
    auto *contact = new QLineEdit(kAboutContact, about_);
    contact->setObjectName("txtVersion");
    contact->setReadOnly(true);
    contact->setFrame(false);
    // The whole line shows from its start.
    contact->setMinimumWidth(contact->fontMetrics().horizontalAdvance(QString(kAboutContact)) +
                             4 * contact->fontMetrics().averageCharWidth());
    contact->setCursorPosition(0);
    auto *ok = new QPushButton("OK", about_);
    ok->setObjectName("cmdOK");
    // Buttons in a dialog are auto-default and take over the Enter key while they have the focus.
    // Switching that off here leaves Enter with "System Info", the default button.
    ok->setAutoDefault(false);
    auto *sysInfo = new QPushButton("System Info", about_);
    sysInfo->setObjectName("cmdSysInfo");
    sysInfo->setDefault(true);
    for (QWidget *w :
         {static_cast<QWidget *>(title), static_cast<QWidget *>(description), static_cast<QWidget *>(contact),
          static_cast<QWidget *>(ok), static_cast<QWidget *>(sysInfo)})
        aboutLayout->addWidget(w);
    connect(ok, &QPushButton::clicked, about_, &QDialog::hide);
    connect(sysInfo, &QPushButton::clicked, this, &MainWindow::startSysInfo);
    // Esc presses "System Info" as well, and never closes the box.
    auto *esc = new QAction(about_);
    // As a shortcut, Esc is taken before it reaches the dialog as a key press, which QDialog would
    // answer by closing itself.
    esc->setShortcut(Qt::Key_Escape);
    about_->addAction(esc);
    connect(esc, &QAction::triggered, this, &MainWindow::startSysInfo);
    // Subscribed only now that the actions exist, since an event leads straight to applyState. The
    // returned value is kept because the destructor needs it to end the subscription.
    subscription_ = session_.subscribe([this](SessionEvent event) { sessionChanged(event); });
    applyState();
}

// The session lives on after the window, and the subscribed function holds a pointer to the
// window. Without this the next session event would call into a destroyed object.
MainWindow::~MainWindow() {
    session_.unsubscribe(subscription_);
}

// Gives callers a tree in any state: with no project open they get a shared empty one, so loops
// over its items run zero times and no null check is needed. The reference into the session's tree
// should not be kept past the project's closing.
const ProjectTree &MainWindow::tree() const {
    static const ProjectTree kNone;
    return session_.isOpen() ? session_.tree() : kNone;
}

// Two events change what the Explorer shows and redraw it. The enabled states are worked out again
// after any event, since they depend on the session's state as a whole.
void MainWindow::sessionChanged(SessionEvent event) {
    switch (event) {
    case SessionEvent::DataSetLoaded:
    case SessionEvent::TreeChanged:
        refreshTree();
        break;
    default:
        break;
    }
    applyState();
}

// With a menu, the action is added to it and belongs to it. With a null menu the action belongs to
// this window and shows nowhere until the caller adds it somewhere, as buildToolbar does.
QAction *MainWindow::addControl(QMenu *menu, const QString &name, const QString &caption) {
    auto *action = menu ? menu->addAction(caption) : new QAction(caption, this);
    action->setObjectName(name);
    return action;
}

// Also files the action under its control's number, where applyState finds it. Each control that
// switchedControls() lists has to be registered this way before the first applyState. Registering
// one control twice would leave the first action out of the switching.
QAction *MainWindow::addControl(QMenu *menu, const QString &name, const QString &caption,
                                SwitchedControl control) {
    QAction *action = addControl(menu, name, caption);
    switched_[static_cast<std::size_t>(control)] = action;
    return action;
}

QAction *MainWindow::switchedControl(SwitchedControl control) const {
    return switched_[static_cast<std::size_t>(control)];
}

// Called once for each linked menu, each call filling only the slots of its own entries. linked_
// keeps the order of linkedEntries(), so applyState can pair the two by index; an entry whose menu
// is never passed here would leave a null slot for applyState to trip over. The handlers keep
// references into that table, which must therefore outlive the actions.
void MainWindow::addLinkedEntries(LinkedMenu which, QMenu *menu) {
    const auto &entries = linkedEntries();
    linked_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LinkedEntry &entry = entries[i];
        if (entry.menu != which)
            continue;
        linked_[i] = addControl(menu, entry.name, entry.caption);
        connect(linked_[i], &QAction::triggered, this, [this, &entry] {
            // Importing field data without a project starts an inversion project for it.
            if (entry.entry == MenuEntry::ImportFieldData && !session_.isOpen())
                newProject("Data Inversion");
            // If the session refuses the new project it is still closed at this point, and
            // linkMenu returns without doing anything.
            linkMenu(entry);
        });
    }
}

void MainWindow::buildToolbar() {
    auto *bar = addToolBar("Toolbar1");
    bar->setObjectName("Toolbar1");
    bar->setMovable(false);
    // The optional control decides how a button is made: with one, it is switched on and off by
    // applyState; without one, as for the viewer, the sequencer and help, it stays enabled
    // whatever the session's state.
    struct Button {
        const char *name, *text, *tip;
        std::optional<SwitchedControl> switched = std::nullopt;
    };
    // Returns the action so that each button is made and connected in one statement. The names and
    // texts are string literals, so the pointers in Button stay valid.
    const auto button = [this, bar](const Button &b) {
        QAction *a = b.switched ? addControl(nullptr, b.name, b.text, *b.switched)
                                : addControl(nullptr, b.name, b.text);
        a->setToolTip(b.tip);
        bar->addAction(a);
        return a;
    };
    // A command offered both here and in a menu has two actions with a SwitchedControl each. Both
    // have to be registered, or one of them would stay enabled when the other is switched off.
    connect(button({"cmdInversion", "Inv", "Data Inversion", SwitchedControl::InversionButton}),
            &QAction::triggered, this, [this] { newProject("Data Inversion"); });
    connect(button({"cmdSurvey", "Svy", "Survey Design", SwitchedControl::SurveyButton}), &QAction::triggered,
            this, [this] { newProject("Survey Design"); });
    connect(
        button({"cmdCloseProject", "Close", "Close Current Project", SwitchedControl::CloseProjectButton}),
        &QAction::triggered, this, [this] { closeProject(); });
    connect(button({"cmdViewExplorer", "Expl", "View Explorer Window", SwitchedControl::ExplorerButton}),
            &QAction::triggered, this, &MainWindow::viewExplorer);
    connect(button({"cmdGraphicalViewer", "3D", "Quarvo 3D Viewer"}), &QAction::triggered, this, [this] {
        quarvo::BusyCursor busy;
        startProgram("QuarvoViewer.exe");
    });
    // Kept as a member because the Tools menu and the tree's StartSequencer follow-up trigger this
    // same action, so that all three share one handler.
    sequencerButton_ = button({"cmdSequencer", "Seq", "Quarvo Sequencer"});
    connect(sequencerButton_, &QAction::triggered, this, [this] {
        quarvo::BusyCursor busy;
        startProgram("QuarvoSequencer.exe");
    });
    connect(button({"cmdHelp", "?", "Help"}), &QAction::triggered, this, &MainWindow::help);
}

void MainWindow::buildMenus() {
    QMenu *file = menuBar()->addMenu("&File");
    QMenu *fresh = file->addMenu("&New Project");
    connect(addControl(fresh, "mnuSurvey", "Survey Design", SwitchedControl::SurveyMenu), &QAction::triggered,
            this, [this] { newProject("Survey Design"); });
    connect(addControl(fresh, "mnuInversion", "Data Inversion", SwitchedControl::InversionMenu),
            &QAction::triggered, this, [this] { newProject("Data Inversion"); });
    connect(addControl(fresh, "mnuConsoleInv", "Run Console Inversion"), &QAction::triggered, this, [this] {
        // The session has one file dialog for all commands, and settings made for one command
        // would show up in the next. Each command therefore sets title and filter before showing
        // it.
        session_.dialog().title = "Load data file";
        session_.dialog().filter = "Data file (*.data)|*.data";
        session_.dialog().fileName = initialFolder_.empty() ? std::string() : initialFolder_ + "/";
        const auto chosen = session_.dialog().showOpen();
        if (!chosen || chosen->empty())
            return;
        // No console inversion is built in: the user is told so rather than left waiting for one.
        session_.prompt().message(
            consoleInversionMissing(*chosen), kAppTitle,
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Information});
    });
    connect(addControl(file, "mnuClose", "&Close Project", SwitchedControl::CloseProjectMenu),
            &QAction::triggered, this, [this] { closeProject(); });
    file->addSeparator();
    addLinkedEntries(LinkedMenu::File, file);
    file->addSeparator();
    // exit() ends the event loop without sending the window a close event, so the question in
    // closeEvent is not asked on this route.
    connect(addControl(file, "mnuQuit", "&Quit"), &QAction::triggered, qApp,
            [] { QCoreApplication::exit(0); });

    QMenu *view = menuBar()->addMenu("&View");
    connect(addControl(view, "mnuExplorer", "Explorer Window", SwitchedControl::ExplorerMenu),
            &QAction::triggered, this, &MainWindow::viewExplorer);

    // The DataSet and Mesh menus do the work of tree items.
    addLinkedEntries(LinkedMenu::DataSet, menuBar()->addMenu("&DataSet"));
    addLinkedEntries(LinkedMenu::Mesh, menuBar()->addMenu("&Mesh"));

    QMenu *tools = menuBar()->addMenu("&Tools");
    // Goes through the toolbar's action and not straight to startProgram, so that both behave the
    // same. The member is read at the click, by which time buildToolbar has set it.
    connect(addControl(tools, "mnuSequencer", "Quarvo Sequencer"), &QAction::triggered, this,
            [this] { sequencerButton_->trigger(); });
    tools->addSeparator();
    connect(addControl(tools, "mnu3DViewer", "Quarvo 3D Viewer"), &QAction::triggered, this,
            [this] { startProgram("QuarvoViewer.exe"); });
    connect(addControl(tools, "mnuScript", "Run 3D Viewer Script file"), &QAction::triggered, this,
            &MainWindow::runScript);
    tools->addSeparator();
    connect(addControl(tools, "mnuConvert", "Convert Quarvo data file to vwer"), &QAction::triggered, this,
            [this] { convert(/*fullMesh=*/false); });
    connect(
        addControl(tools, "mnuExportRhofromData", "Export full mesh and resistivity from Quarvo data file"),
        &QAction::triggered, this, [this] { convert(/*fullMesh=*/true); });

    QMenu *options = menuBar()->addMenu("&Options");
    connect(addControl(options, "MnuSetViewer", "Set path for Viewer"), &QAction::triggered, this,
            [this] { setPathMode(int(PathMode::Viewer)); });
    connect(addControl(options, "mnuSetSeq", "Set path for Sequencer"), &QAction::triggered, this,
            [this] { setPathMode(int(PathMode::Sequencer)); });
    connect(addControl(options, "mnuConfig", "User-defined default configuration"), &QAction::triggered, this,
            [this] { setPathMode(int(PathMode::Configuration)); });
    QMenu *colour = options->addMenu("Set Background color");
    connect(addControl(colour, "mnuWhite", "White", SwitchedControl::WhiteBackground), &QAction::triggered,
            this, [this] { setPanelBackColor(kWhiteColor); });
    connect(addControl(colour, "mnuGrey", "Grey", SwitchedControl::GreyBackground), &QAction::triggered, this,
            [this] { setPanelBackColor(kButtonFaceColor); });
    connect(addControl(colour, "mnuOther", "Other", SwitchedControl::OtherBackground), &QAction::triggered,
            this, &MainWindow::chooseOtherColor);

    // Never in the menu bar: the quadrupole table shows it as its context menu. The entries act on the
    // table's current column through the import workspace, and stay disabled while no workspace offers them.
    QMenu *quad = new QMenu("&QuadOperations", this);
    quad->setObjectName("mnuQuadOperations");
    quadOperations_.menu = quad;
    QMenu *sorting = quad->addMenu("Sort Data");
    sorting->menuAction()->setObjectName("mnuSorting");
    // Wraps a table operation in the checks they all need. The function is copied into the
    // handler, because this local helper is gone long before the user clicks.
    auto quadEntry = [this](QMenu *menu, const char *name, const char *caption,
                            std::function<void(ImportWorkspace &, int)> run) {
        QAction *entry = addControl(menu, name, caption);
        connect(entry, &QAction::triggered, this, [this, run] {
            // The workspace is looked up at the click: each project makes its own, and closing the
            // project removes it. The offer is asked for again here, so an entry still enabled
            // from an earlier state does nothing.
            if (ImportWorkspace *import = windows_.import.get(); import && import->offersQuadOperations()) {
                quarvo::BusyCursor busy;
                run(*import, import->quadColumn());
            }
        });
        return entry;
    };
    // This helper captures by reference because it is used only inside buildMenus. The function it
    // hands on outlives buildMenus, so that one copies its two flags.
    const auto sortEntry = [&](const char *name, const char *caption, bool increasing, bool absolute) {
        return quadEntry(sorting, name, caption, [increasing, absolute](ImportWorkspace &import, int column) {
            import.sortMeasurements(column, increasing, absolute);
        });
    };
    quadOperations_.increasing = sortEntry("mnuIncreasing", "Increasing ", true, false);
    quadOperations_.decreasing = sortEntry("mnuDecreasing", "Decreasing", false, false);
    quadOperations_.absoluteIncreasing =
        sortEntry("mnuAbsIncreasing", "Absolute values increasing", true, true);
    quadOperations_.absoluteDecreasing =
        sortEntry("mnuAbsDecreasing", "Absolute values decreasing", false, true);
    quadOperations_.statistics =
        quadEntry(quad, "mnuStatistics", "Statistics and Filtering",
                  [](ImportWorkspace &import, int column) { import.plotStatistics(column); });
    quadOperations_.setPositive = quadEntry(
        quad, "mnuSetPositive", "Set apparent resistivities to positive",
        [this](ImportWorkspace &import, int) {
            // The column handed over by quadEntry is not used here, as the command is not about
            // one column. Any answer but yes leaves the data as they are.
            if (session_.prompt().askYesNo(
                    "This command will force the apparent resistivities to positive values by changing "
                    "the signs of measured potentials. Do you want to continue?",
                    "Set Apparent resistivities to positive", quarvo::PromptIcon::Exclamation))
                import.setToPositive();
        });

    QMenu *helpMenu = menuBar()->addMenu("&Help");
    connect(addControl(helpMenu, "mnuOVHelp", "Quarvo Help"), &QAction::triggered, this, &MainWindow::help);
    connect(addControl(helpMenu, "mnuAbout", "About"), &QAction::triggered, this, &MainWindow::showAbout);
}

// Brings the enabled state of the actions in line with the session. It is cheap to repeat and is
// called after session events and at the end of newProject.
void MainWindow::applyState() {
    for (const SwitchedControl control : switchedControls())
        switchedControl(control)->setEnabled(shell::isEnabled(control, session_.state()));
    for (std::size_t i = 0; i < linked_.size(); ++i)
        linked_[i]->setEnabled(shell::isEnabled(linkedEntries()[i], session_.state()));
    // These entries follow the import workspace and not the session's state. When the workspace's
    // offer changes without a session event, the entries keep their old state until applyState
    // runs again.
    const bool quadOperations = windows_.import && windows_.import->offersQuadOperations();
    for (QAction *a :
         {quadOperations_.increasing, quadOperations_.decreasing, quadOperations_.absoluteIncreasing,
          quadOperations_.absoluteDecreasing, quadOperations_.statistics, quadOperations_.setPositive})
        a->setEnabled(quadOperations);
}

// Text is passed on as given, so a caller that wants a line of its own supplies the line end. With
// no project open the text is dropped, which is why convert() shows a box in that case.
void MainWindow::writeProgress(const std::string &text) {
    if (session_.isOpen())
        session_.log().appendToLog(text);
}

// Opens a project and builds its windows. The session is asked first, so a refusal leaves
// everything as it was. The bare pointers set here stay valid until closeProjectWindows, which
// clears them together.
void MainWindow::newProject(const std::string &kind) {
    if (!session_.open(kind))
        return;
    work_ = new WorkForm(session_);
    // Hands the form the answer of closeProject: true only when the project has really gone, false
    // when the user chose to keep it.
    work_->closeRequested = [this] { return closeProject(); };
    // A click passed on by the work form counts as a click in the Explorer, which is brought to
    // the front first. The index has to follow the order of the tree's items.
    work_->treeClick = [this](std::size_t index) {
        viewExplorer();
        nodeClick(index);
    };
    // The MDI area wraps the form in a frame, which takes ownership of it. The form is deleted
    // with its frame and must not be deleted separately.
    workSub_ = area_->addSubWindow(work_);
    workSub_->setWindowTitle(work_->windowTitle());
    workSub_->show();
    explorer_ = new ExplorerWindow;
    explorer_->setWindowTitle(QString::fromStdString(kind));
    explorer_->itemClicked = [this](std::size_t i) { nodeClick(i); };
    // Its close box hides it; "Explorer Window" brings it back.
    explorerSub_ =
        area_->addSubWindow(explorer_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    explorerSub_->setWindowTitle(QString::fromStdString(kind));
    // The MDI area sets frames it creates to delete themselves when closed. Left on, that would
    // destroy the Explorer at the first click on its close box and leave explorerSub_ and
    // explorer_ dangling.
    explorerSub_->setAttribute(Qt::WA_DeleteOnClose, false);
    explorerSub_->show();
    // The factory is optional. Without it a project has just the work form and the Explorer, so
    // the rest of this class checks the other windows for null before using them.
    if (s_.makeProjectWindows) {
        windows_ = s_.makeProjectWindows(session_);
        if (windows_.fillWorkForm)
            windows_.fillWorkForm(*work_);
        for (QWidget *w :
             {windows_.reciprocals, windows_.crossCable, windows_.mesh ? windows_.mesh->window() : nullptr,
              windows_.import ? windows_.import->window() : nullptr, windows_.forwardSetUp,
              windows_.inverseSetUp})
            if (w) {
                // Each window gets a frame of its own, which showWindow and place later reach
                // through subOf. setWindowFlags replaces the whole set of flags, so each list
                // below has to repeat Qt::SubWindow and name each button that is wanted.
                QMdiSubWindow *sub = area_->addSubWindow(w);
                // The import workspace's frame has no minimise button.
                if (windows_.import && w == windows_.import->window())
                    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                                        Qt::WindowCloseButtonHint);
                // Nor have the solver set-up dialogs' frames a minimise or maximise button.
                else if (w == windows_.forwardSetUp || w == windows_.inverseSetUp)
                    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
                // Project windows start hidden and appear when a tree action asks for them.
                sub->hide();
            }
        // The workspaces are given this window only after the loop, so anything they ask of it
        // from attach() finds the frames in place.
        if (windows_.import)
            windows_.import->attach(this);
        if (windows_.mesh)
            windows_.mesh->attach(this);
    }
    // The order matters: place() does nothing until the Explorer's frame exists, applyState reads
    // the import workspace, and the colour goes to windows that must have been made by now. The
    // last step also puts each new project back to the button face colour, whatever the previous
    // one used.
    layoutWorkspace();
    refreshTree();
    applyState();
    setPanelBackColor(kButtonFaceColor);
}

// Takes the project down without asking. It also works when no project is open: the pointers are
// then null and the list of frames is empty.
void MainWindow::closeProjectWindows() {
    // The windows may be closing from their own close handling: they go once control returns to the loop.
    if (work_)
        work_->closingFromCode = true;
    // subWindowList returns a copy, so frames can be removed while the loop runs. A removed frame
    // no longer has the area as its parent, so deleteLater is what frees it and the window inside.
    for (QMdiSubWindow *sub : area_->subWindowList()) {
        sub->hide();
        area_->removeSubWindow(sub);
        sub->deleteLater();
    }
    // The subwindows delete the windows; the workspace objects, which only refer to them, go now.
    windows_ = ProjectWindows{};
    // Cleared before the session closes: an event sent while it closes would lead to refreshTree
    // and applyState, which must not find windows that are on their way out.
    work_ = nullptr;
    workSub_ = nullptr;
    explorer_ = nullptr;
    explorerSub_ = nullptr;
    session_.close();
}

// Returns true only when the project was closed. With no project open, or while messagesAnswer()
// is not zero, it returns false without asking; a refused question gives false too.
bool MainWindow::closeProject() {
    if (!session_.isOpen() || session_.messagesAnswer() != 0)
        return false;
    if (!session_.prompt().askYesNo("Do you really want to quit this " + session_.kind() + " project?",
                                    std::string(kAppTitle) + " - Quit Project?",
                                    quarvo::PromptIcon::Exclamation))
        return false;
    closeProjectWindows();
    return true;
}

// For callers that run inside a workspace or one of its windows: closeProjectWindows destroys the
// workspace objects at once, and a direct call would pull the caller away from under itself. The
// queued call runs from the event loop, and the user's answer is not passed back.
void MainWindow::closeProjectLater() {
    QMetaObject::invokeMethod(
        this, [this] { closeProject(); }, Qt::QueuedConnection);
}

void MainWindow::viewExplorer() {
    if (!explorerSub_)
        return;
    // A maximised window fills the MDI area and would cover the Explorer, so it is put back to its
    // normal size first.
    if (QMdiSubWindow *active = area_->activeSubWindow(); active && active->isMaximized())
        active->showNormal();
    refreshTree();
    // Closing an MDI frame also closes the widget inside it, which stays hidden when just the
    // frame is shown again. Both are therefore shown.
    explorer_->show();
    explorerSub_->show();
    explorerSub_->raise();
}

// Does nothing while there is no Explorer, so session events may arrive before it is made or after
// it is dropped.
void MainWindow::refreshTree() {
    if (explorer_)
        explorer_->showTree(tree());
}

// Only passes the news to the session. Redrawing the tree is left to sessionChanged, so that a
// load reported by another route has the same effect.
void MainWindow::dataSetLoaded(const std::string &fileName) {
    if (!session_.isOpen())
        return;
    session_.dataSetLoaded(fileName);
}

// Clicks the tree item with this text. True means that an item was found, not that the click led
// to an action.
bool MainWindow::openDataSet(const std::string &name) {
    const auto &items = tree().items();
    // Runs from the end, so of several items with the same text the last is taken. The test comes
    // before the decrement: with three items i takes 2, 1 and 0, and with none the unsigned
    // counter never wraps into the body.
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].text == name) {
            nodeClick(i);
            return true;
        }
    return false;
}

// The index counts the items of the session's tree, in the same order as the Explorer's rows. The
// session decides what a click means; when it returns no action, the click ends here.
void MainWindow::nodeClick(std::size_t index) {
    const auto action = session_.clickTreeItem(index);
    if (!action)
        return;
    runTreeAction(*action);
}

// The frame around a project window, which is the window's parent once the MDI area has wrapped
// it. A window without a parent is returned itself, and null stays null.
static QWidget *subOf(QWidget *w) {
    return w && w->parentWidget() ? w->parentWidget() : w;
}

// Shows the inner window as well as its frame, since a frame closed by the user leaves the inner
// one hidden. Placing comes last and moves the Explorer too.
void MainWindow::showWindow(QWidget *window, bool laidOut) {
    if (!window)
        return;
    window->show();
    subOf(window)->show();
    subOf(window)->raise();
    if (laidOut)
        place(window);
}

// Carries out what treeResponse decides for an action: first the windows to hide, then the one to
// show, then the follow-up. The rules of which action does what live in treeResponse; this method
// only supplies the windows and the calls.
void MainWindow::runTreeAction(TreeAction action) {
    MeshWorkspace *mesh = windows_.mesh.get();
    ImportWorkspace *import = windows_.import.get();
    // Finds the widget for a window name. The result is null when the project has no such window,
    // so each use below tests it or passes it to a function that does.
    auto window = [&](ProjectWindow w) -> QWidget * {
        switch (w) {
        case ProjectWindow::Work:
            return work_;
        case ProjectWindow::Import:
            return import ? import->window() : nullptr;
        case ProjectWindow::Mesh:
            return mesh ? mesh->window() : nullptr;
        case ProjectWindow::Reciprocals:
            return windows_.reciprocals;
        case ProjectWindow::CrossCable:
            return windows_.crossCable;
        case ProjectWindow::ForwardSetUp:
            return windows_.forwardSetUp;
        case ProjectWindow::InverseSetUp:
            return windows_.inverseSetUp;
        }
        return nullptr;
    };
    // The last argument says whether the project has electrodes. isOpen() is tested first so that
    // project() is not asked when there is none.
    const TreeResponse response =
        treeResponse(action, session_.isDataInversion(), session_.isOpen() && session_.project().nElec != 0);
    for (const ProjectWindow w : response.hide)
        if (QWidget *hidden = window(w))
            subOf(hidden)->hide();
    QWidget *shown = response.show ? window(*response.show) : nullptr;
    // With BeforeFollowUp the window already has its final size when the follow-up draws into it.
    // With AfterFollowUp it is shown where it is, the follow-up runs, and the last lines of this
    // method place it.
    showWindow(shown, response.placement == Placement::BeforeFollowUp);

    switch (response.followUp) {
    case FollowUp::None:
        break;
    case FollowUp::StartSequencer:
        sequencerButton_->trigger();
        break;
    // Paired follow-ups share a branch and pass on which of the two it was: here ShowModelPart
    // gives true and ShowMeshPart false. Without the workspace a follow-up does nothing.
    case FollowUp::ShowMeshPart:
    case FollowUp::ShowModelPart:
        if (mesh)
            mesh->showMeshPart(response.followUp == FollowUp::ShowModelPart);
        break;
    case FollowUp::ExportMeshRho:
    case FollowUp::ExportMeshIP:
        if (mesh)
            mesh->exportMesh(response.followUp == FollowUp::ExportMeshRho ? ExportedModel::Resistivity
                                                                          : ExportedModel::IP);
        break;
    case FollowUp::ImportMesh:
        if (mesh) {
            session_.dialog().title = "Import Mesh and Model";
            session_.dialog().filter = "Mesh file (*.txt)|*.txt|All Files (*.*)|*.*";
            if (const auto chosen = session_.dialog().showOpen(); chosen && !chosen->empty())
                mesh->importMesh(*chosen);
        }
        break;
    case FollowUp::LoadRhoModel:
    case FollowUp::LoadIPModel:
        // The model is passed as a number, 1 for resistivity and 2 for IP. Only these two cases
        // reach the line, so whatever is not LoadRhoModel is LoadIPModel.
        if (mesh)
            mesh->loadStartModel(response.followUp == FollowUp::LoadRhoModel ? 1 : 2);
        break;
    case FollowUp::ImportXYZ:
        if (mesh)
            mesh->importXyzModel();
        break;
    case FollowUp::SensitivityDisplay:
        if (import)
            import->showSensitivity();
        break;
    case FollowUp::Show3dView:
        if (import)
            import->select3dView();
        break;
    case FollowUp::ShowQuadrupoles:
        if (import)
            import->selectQuadrupoleView();
        break;
    }
    if (response.placement == Placement::AfterFollowUp && shown)
        place(shown);
}

// Lets code run an entry by its name. Unlike the menu's own handler it does not start a project
// for ImportFieldData, so without an open project it has no effect.
void MainWindow::linkMenu(MenuEntry entry) {
    linkMenu(linkedEntry(entry));
}

// Runs a menu entry by clicking the tree item it stands for. The item depends on the project kind
// and is searched for at each call, because the tree changes as data sets are loaded.
void MainWindow::linkMenu(const LinkedEntry &linked) {
    if (!session_.isOpen())
        return;
    const bool inversion = session_.isDataInversion();
    if (linked.showsExplorer)
        viewExplorer();
    const TreeLink link = treeLink(linked, inversion);
    const auto index = tree().linkedItem(link.text, link.shift);
    if (index)
        nodeClick(*index);
    // Entries without a MenuEntry value are finished once their item has been clicked. What
    // follows only adjusts the view inside the import workspace.
    if (!windows_.import || !linked.entry)
        return;
    const MenuEntry entry = *linked.entry;
    // An instrument import's data set has no tree item of its own: its table views open the import
    // workspace directly.
    if (!index && (entry == MenuEntry::Quadrupoles || entry == MenuEntry::Electrodes)) {
        runTreeAction(TreeAction::ImportWorkspace);
        if (entry == MenuEntry::Quadrupoles)
            windows_.import->selectQuadrupoleView();
    }
    // Electrodes selects its view here on both routes, with or without a tree item. Quadrupoles
    // with an item leaves the view to the click's own action, and was handled above without one.
    if (entry == MenuEntry::Electrodes)
        windows_.import->selectElectrodeView();
    else if (entry == MenuEntry::DataQualityControl && !inversion)
        windows_.import->select3dView();
}

QWidget *MainWindow::workspaceArea() const {
    return area_;
}

void MainWindow::layoutWorkspace() {
    place(work_);
}

// Gives a window the workspace rectangle and puts the Explorer back beside it, so placing any
// window also undoes a move of the Explorer by the user. Nothing happens before the Explorer's
// frame exists. When no screen is known, a width of 1024 is assumed.
void MainWindow::place(QWidget *window) {
    if (!window || !explorerSub_)
        return;
    const int screenWidth = screen() ? screen()->geometry().width() : 1024;
    const FormLayout l = formLayout(screenWidth, area_->width(), area_->height() + 108);
    subOf(window)->setGeometry(l.workspace.x, l.workspace.y, l.workspace.width, l.workspace.height);
    explorerSub_->setGeometry(l.explorer.x, l.explorer.y, l.explorer.width, l.explorer.height);
}

// Asks for a data file, settles the question of overwriting, prepares the engine's command and
// starts it. It returns while the engine is still running; the outcome arrives later through the
// handlers connected below.
void MainWindow::convert(bool fullMesh) {
    session_.dialog().title = "Load data file";
    session_.dialog().filter = "Data file (*.data)|*.data|Text (*.txt)|*.txt|CSV File(*.csv)|*.csv|Dat "
                               "File(*.dat)|*.dat|All Files (*.*)|*.*";
    session_.dialog().fileName = initialFolder_.empty() ? std::string() : initialFolder_ + "/";
    const auto chosen = session_.dialog().showOpen();
    if (!chosen || chosen->empty())
        return;
    const std::string dataPath = *chosen;
    // The outcome goes to the progress box, or into a box of its own when no project is open.
    auto report = [this](const std::string &text, bool failed) {
        // Tested when the report is made and not when the conversion starts: if the project is
        // closed while the engine runs, the outcome still reaches the user in a box.
        if (work_) {
            writeProgress(text);
            return;
        }
        std::string shown = text;
        // The texts are written for a log and may end in line breaks, which would leave blank
        // lines in a box. "done\r\n" loses "\n", then "\r", and shows as "done".
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
            shown.pop_back();
        session_.prompt().message(
            shown, std::string(kAppTitle) + (failed ? " - Error" : ""),
            quarvo::PromptStyle{quarvo::PromptButtons::Ok,
                                failed ? quarvo::PromptIcon::Exclamation : quarvo::PromptIcon::Information});
    };
    const std::string output = conversionOutputPath(dataPath, fullMesh);
    // The output's name follows the data file's: the user did not name it.
    if (!quarvo::mayReplace(session_.prompt(), session_.dialog(), output, quarvo::SavedFile::Companion,
                            " already exists. Do you want to replace it?",
                            std::string(kAppTitle) + " - Replace file?"))
        return;
    // The file checks take an error code, so a missing or unreadable output file gives a plain
    // result and does not throw.
    std::error_code ec;
    ErrorLog *log = session_.errorLog();
    std::string refusal;
    // An empty result means that the conversion was refused. The reasons have by then been
    // collected in refusal through the callback, so they are reported as one text.
    const auto command = prepareConversion(
        dataPath, fullMesh, {session_.services().dataFolder, session_.services().programFolder}, log,
        [&refusal](const std::string &t) { refusal += t; });
    if (!command) {
        report(refusal, /*failed=*/true);
        return;
    }
    // The engine runs on its own; when it ends, the progress box says what it wrote or why not.
    const auto before = std::filesystem::exists(output, ec) ? std::filesystem::last_write_time(output, ec)
                                                            : std::filesystem::file_time_type::min();
    // The window owns the process, so one still running is destroyed with it at the latest. The
    // handlers release it with deleteLater because they run inside the process's own signals,
    // where a direct delete would destroy the sender.
    auto *engine = new QProcess(this);
    engine->setProgram(QString::fromStdString(command->program));
    QStringList args;
    for (const std::string &a : command->args)
        args << QString::fromStdString(a);
    engine->setArguments(args);
    engine->setWorkingDirectory(QString::fromStdString(command->folder));
    // Errors and normal output come through one channel, so the single readAll in the handler
    // picks up both in the order they were written.
    engine->setProcessChannelMode(QProcess::MergedChannels);
    connect(engine, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [engine, dataPath, output, before, report](int code, QProcess::ExitStatus status) {
                std::error_code e;
                // The file counts as written only if its time is later than the one noted before
                // the start. An old file that the engine did not touch therefore fails the test,
                // while a file that did not exist before was noted with the earliest possible
                // time, so a new one passes.
                const bool written = std::filesystem::exists(output, e) &&
                                     std::filesystem::last_write_time(output, e) > before;
                // The exit code means something only after a normal exit, so a crash is ruled out
                // first. Success needs both a good exit and a written file: code 0 with an
                // untouched output is still reported as a failure.
                const bool well = status == QProcess::NormalExit && code == 0;
                report(conversionReport(dataPath, output, well, engine->readAll().toStdString(), written),
                       !(well && written));
                engine->deleteLater();
            });
    connect(engine, &QProcess::errorOccurred, this, [engine, dataPath, report](QProcess::ProcessError e) {
        // A process that cannot start sends no finished signal, so this is its only report. Other
        // errors are skipped here: a crash also ends in finished and would otherwise be reported
        // twice.
        if (e != QProcess::FailedToStart)
            return;
        report(dataPath + " not converted: the engine cannot be started\r\n", /*failed=*/true);
        engine->deleteLater();
    });
    writeProgress("Converting " + dataPath + " into " + output + "\r\n");
    session_.dialog().noteFileUsed(output);
    // Started last because a failure to start can be signalled during this call, when the handlers
    // must already be connected. The "Converting" line also comes before any outcome in the log.
    engine->start();
}

// Gathers what a launch needs, afresh each time. The values are matched by position, so a change
// in the order of the struct's members has to be followed here.
RunExeContext MainWindow::runExeContext() const {
    return {session_.paths(),
            session_.prompt(),
            session_.starter(),
            session_.errorLog(),
            s_.searchRoots,
            session_.services().dataFolder,
            session_.services().programFolder};
}

void MainWindow::startProgram(const std::string &key) {
    RunExeContext context = runExeContext();
    // The empty last argument means that no file is handed over; runScript passes its script in
    // that place.
    launchProgram(context, key, "");
}

void MainWindow::runScript() {
    session_.dialog().title = "Run 3D Viewer Script file";
    session_.dialog().filter = "Vsk (*.vsk)|*.vsk|All Files (*.*)|*.*";
    const auto chosen = session_.dialog().showOpen();
    if (!chosen || chosen->empty())
        return;
    if (!QFileInfo::exists(QString::fromStdString(*chosen))) {
        session_.prompt().message(
            *chosen + " not found!", kAppTitle,
            quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Critical});
        return;
    }
    // The busy cursor starts only after the file dialog and the message box are done with, and
    // lasts until the method returns.
    quarvo::BusyCursor busy;
    RunExeContext context = runExeContext();
    launchProgram(context, "QuarvoViewer.exe", *chosen);
}

void MainWindow::help() {
    const std::string file =
        (QDir(QString::fromStdString(session_.services().programFolder)).filePath("QuarvoHelp.html"))
            .toStdString();
    // The help opener is optional and says whether it succeeded. A missing opener and a failed one
    // end in the same warning, which names the file.
    if (s_.openHelp && s_.openHelp(file))
        return;
    // Appended rather than added: g++ 12 at -O2 warns of a false overflow in the sum here.
    std::string caption(kAppTitle);
    caption += " - Warning";
    session_.prompt().message(
        quarvo::helpNotFound(QString::fromStdString(file)), caption,
        quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
}

void MainWindow::showAbout() {
    about_->show();
    about_->raise();
}

void MainWindow::startSysInfo() {
    // The desktop's system information programs take the place of the classic one.
    for (const char *name : {"hardinfo", "kinfocenter", "gnome-system-monitor"}) {
        // The programs are tried in this order and the first that is both installed and started
        // ends the search. One that is found but does not start gives way to the next; the message
        // appears only when none is left.
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty() &&
            session_.starter().start(program.toStdString(), {}, session_.services().programFolder))
            return;
    }
    session_.prompt().message(kSysInfoMissing, kAppTitle, quarvo::PromptStyle{});
}

// One dialog serves all three path settings. It is built at the first call and then reused, so the
// texts that depend on the mode are set on each call and the mode itself is kept in the dialog's
// "mode" property.
void MainWindow::setPathMode(int modeNumber) {
    const auto mode = static_cast<PathMode>(modeNumber);
    const bool config = mode == PathMode::Configuration;
    if (!pathDialog_) {
        pathDialog_ = new QDialog(this);
        pathDialog_->setObjectName("frmPath");
        auto *grid = new QGridLayout(pathDialog_);
        auto label = [&](const char *name, int row) {
            auto *l = new QLabel(pathDialog_);
            l->setObjectName(name);
            QFont f = l->font();
            f.setUnderline(true);
            l->setFont(f);
            grid->addWidget(l, row, 0, 1, 2);
            return l;
        };
        path_.currentCaption = label("Label1", 0);
        auto *current = new QLineEdit(pathDialog_);
        path_.current = current;
        current->setObjectName("txtCurDir");
        current->setReadOnly(true);
        current->setFrame(false);
        grid->addWidget(current, 1, 0, 1, 2);
        path_.browseCaption = label("Label3", 2);
        auto *browse = new QPushButton("Browse...", pathDialog_);
        browse->setObjectName("cmdBrowse");
        grid->addWidget(browse, 3, 0);
        path_.freshCaption = label("Label2", 4);
        auto *fresh = new QLineEdit(pathDialog_);
        path_.fresh = fresh;
        fresh->setObjectName("txtNewDir");
        fresh->setFrame(false);
        grid->addWidget(fresh, 5, 0, 1, 2);
        auto *ok = new QPushButton("OK", pathDialog_);
        ok->setObjectName("cmdOK");
        auto *cancel = new QPushButton("Cancel", pathDialog_);
        cancel->setObjectName("cmdCancel");
        grid->addWidget(ok, 6, 0);
        grid->addWidget(cancel, 6, 1);
        connect(cancel, &QPushButton::clicked, pathDialog_, &QDialog::hide);
        connect(browse, &QPushButton::clicked, this, [this, fresh] {
            // The mode is read from the dialog at the click. This handler is connected once, so a
            // captured mode would stay at the one the dialog was first opened with.
            const auto mode = static_cast<PathMode>(pathDialog_->property("mode").toInt());
            const std::string stored =
                session_.paths().value("Paths", pathModeKey(mode), pathModeDefault(mode));
            session_.dialog().title = pathModeCaption(mode);
            session_.dialog().filter =
                mode == PathMode::Configuration ? "Configuration (*.*)|*.*" : "Program|*";
            // A stored value equal to the default is not offered as a starting file, so the file
            // dialog then opens with an empty name.
            session_.dialog().fileName = stored == pathModeDefault(mode) ? std::string() : stored;
            const auto chosen = session_.dialog().showOpen();
            if (!chosen)
                return;
            const BrowseResult result = browseResult(mode, *chosen);
            if (!result.warning.empty())
                session_.prompt().message(
                    result.warning, std::string(kAppTitle) + " - Warning",
                    quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Exclamation});
            // A warning does not stop the choice: the value is filled in all the same and the user
            // can still change it. Nothing is stored until OK is pressed.
            fresh->setText(QString::fromStdString(result.value));
        });
        connect(ok, &QPushButton::clicked, this, [this, fresh] {
            // The text is stored under the mode that the dialog has now. Cancel just hides the
            // dialog, and the text left in the field is cleared at the next opening.
            pathDialogOk(static_cast<PathMode>(pathDialog_->property("mode").toInt()),
                         fresh->text().toStdString(), session_.paths());
            pathDialog_->hide();
        });
    }
    // Cleared only when the dialog is opened from hidden. Choosing another path entry while it is
    // on the screen switches the mode but keeps what was typed.
    if (!pathDialog_->isVisible())
        path_.fresh->clear();
    pathDialog_->setProperty("mode", modeNumber);
    pathDialog_->setWindowTitle(QString::fromStdString(pathModeCaption(mode)));
    path_.currentCaption->setText(config ? "Current default configuration settings:" : "Current directory:");
    path_.browseCaption->setText(config ? "Load configuration settings from file:" : "Change directory:");
    path_.freshCaption->setText(config ? "New default configuration settings will be loaded from file:"
                                       : "New directory:");
    path_.current->setText(
        QString::fromStdString(session_.paths().value("Paths", pathModeKey(mode), pathModeDefault(mode))));
    pathDialog_->show();
}

// The number is remembered as well as applied, so that the colour chooser can start from the
// present colour.
void MainWindow::setPanelBackColor(unsigned color) {
    panelBackColor_ = color;
    applyBackColor();
}

// Does nothing without a colour chooser, and keeps the present colour when the chooser returns
// none.
void MainWindow::chooseOtherColor() {
    if (!s_.chooseColor)
        return;
    if (const auto chosen = s_.chooseColor(panelBackColor_))
        setPanelBackColor(*chosen);
}

// Colours the windows that exist at the moment of the call; one made later keeps its own colour
// until the next call.
void MainWindow::applyBackColor() {
    const QColor colour = workspaceColor(panelBackColor_);
    QList<QWidget *> targets;
    if (explorer_)
        targets << explorer_;
    if (work_)
        targets << work_->colouredControls();
    // The reciprocals and cross-cable windows take the colour only in a data inversion project,
    // the mesh and import windows in any. The two solver set-up windows are not in the list and
    // keep theirs.
    for (QWidget *w :
         {windows_.reciprocals, windows_.crossCable, windows_.mesh ? windows_.mesh->window() : nullptr,
          windows_.import ? windows_.import->window() : nullptr})
        if (w && ((w != windows_.reciprocals && w != windows_.crossCable) || session_.isDataInversion()))
            targets << w;
    for (QWidget *w : targets) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        // Buttons and check boxes fill their background with their own role (the button face).
        p.setColor(w->backgroundRole(), colour);
        w->setPalette(p);
        // A child widget does not paint its own background unless this is set, and the new palette
        // colour would then not show.
        w->setAutoFillBackground(true);
    }
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // A close by the user asks; the program's own quitting (the end of a session) does not.
    if (!quittingFromCode_ && !session_.prompt().askYesNo("Do you really want to quit the program?",
                                                          std::string(kAppTitle) + " - Quit Program?",
                                                          quarvo::PromptIcon::Exclamation)) {
        // A refused close leaves everything as it was, since nothing has been hidden or closed
        // yet.
        event->ignore();
        return;
    }
    if (about_)
        about_->hide();
    // This dialog exists only after the first use of a path entry. Like the about box it lies
    // outside the MDI area, so closeProjectWindows does not reach it.
    if (pathDialog_)
        pathDialog_->hide();
    // Called directly and not through closeProject, which would ask a second question and could
    // refuse after the user has already agreed to quit.
    closeProjectWindows();
    event->accept();
}

} // namespace shell
