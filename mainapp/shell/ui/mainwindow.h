// The main window of Quarvo64: toolbar, menus, the child windows of the open project (work form and
// Explorer window) in its workspace area, and the commands that create and close projects, start the
// suite's programs, open the help and the about box, and set the workspace colour.
#pragma once

#include "mainapp/shell/programs.h"
#include "mainapp/shell/projecttree.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/shellstate.h"
#include "mainapp/shell/ui/workspaces.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;

namespace shell {

class ExplorerWindow;
class WorkForm;

// The desktop services of the main window besides those of the session.
struct Services {
    std::function<std::optional<unsigned>(unsigned current)> chooseColor; // 0x00BBGGRR, nothing on cancel
    std::function<bool(const std::string &path)> openHelp;                // false when the page is missing
    std::vector<std::string> searchRoots;
    // The project's other windows (mesh, import, quality control, set-ups), made when a project was opened in
    // the session; they keep the session to reach the project.
    std::function<ProjectWindows(ProjectSession &session)> makeProjectWindows;
};

class MainWindow : public QMainWindow, public WorkspaceHost {
    Q_OBJECT
public:
    // The session outlives the window.
    MainWindow(ProjectSession &session, Services services, QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *area() const { return area_; }
    WorkForm *workForm() const { return work_; }
    ExplorerWindow *explorer() const { return explorer_; }
    ProjectSession &session() const { return session_; }
    // The project tree (empty when no project is open).
    const ProjectTree &tree() const;
    const ProjectWindows &projectWindows() const { return windows_; }
    ShellState state() const { return session_.state(); }
    std::string projectKind() const { return session_.kind(); }
    unsigned panelBackColor() const { return panelBackColor_; }
    QDialog *aboutBox() const { return about_; }
    // The hidden menu that the import workspace's quadrupole table shows as its context menu.
    QMenu *quadOperations() const { return quadOperations_.menu; }
    const QuadOperationsMenu &quadOperationsMenu() const override { return quadOperations_; }
    QWidget *workspaceArea() const override;
    const std::string &initialFolder() const { return initialFolder_; }

    // Project commands.
    void newProject(const std::string &kind);
    // Asks the project-quit question; true when the project was closed.
    bool closeProject() override;
    void closeProjectLater() override;
    // Opens the loaded data set of that name as a click on its tree item does.
    bool openDataSet(const std::string &name) override;
    void viewExplorer();
    // A loaded data set (called by the workspaces' loading): menus, tree items and colours follow.
    void dataSetLoaded(const std::string &fileName);
    // The project tree's click handling and the menu entries that select tree items.
    void nodeClick(std::size_t index);
    void linkMenu(MenuEntry entry);
    void linkMenu(const LinkedEntry &entry);
    // The toolbar button or menu entry that the state switches.
    QAction *switchedControl(SwitchedControl control) const;
    // Tools, programs and help.
    void convert(bool fullMesh);
    void runScript();
    void startProgram(const std::string &key);
    void help();
    void showAbout();
    void startSysInfo();
    void setPathMode(int mode);
    // Workspace colour.
    void setPanelBackColor(unsigned color);
    void chooseOtherColor();
    // Closes the main window without the quit question (the desktop session ending).
    void quitFromCode() {
        quittingFromCode_ = true;
        close();
    }
    // The progress writer of the open project (text dropped when no project is open).
    void writeProgress(const std::string &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addControl(QMenu *menu, const QString &name, const QString &caption);
    // A control whose enabled state follows the session's state.
    QAction *addControl(QMenu *menu, const QString &name, const QString &caption, SwitchedControl control);
    void buildMenus();
    // The linked entries of that menu, in their order.
    void addLinkedEntries(LinkedMenu which, QMenu *menu);
    void buildToolbar();
    // The enabled state of the switched controls follows the session's state.
    void applyState();
    void sessionChanged(SessionEvent event);
    void layoutWorkspace();
    void place(QWidget *window);
    void showWindow(QWidget *window, bool laidOut);
    void runTreeAction(TreeAction action);
    void applyBackColor();
    // What starting one of the suite's programs needs of the session and the desktop.
    RunExeContext runExeContext() const;
    void refreshTree();
    void closeProjectWindows();

    ProjectSession &session_;
    Services s_;
    int subscription_ = 0;
    QMdiArea *area_ = nullptr;
    // The controls whose enabled state follows the session's state, by their place in switchedControls().
    std::array<QAction *, kSwitchedControls> switched_{};
    // The menu entries linked to the tree, by their place in linkedEntries().
    std::vector<QAction *> linked_;
    QAction *sequencerButton_ = nullptr;
    WorkForm *work_ = nullptr;
    QMdiSubWindow *workSub_ = nullptr;
    ExplorerWindow *explorer_ = nullptr;
    QMdiSubWindow *explorerSub_ = nullptr;
    QDialog *about_ = nullptr;
    QDialog *pathDialog_ = nullptr;
    // The path dialog's captions and boxes: the stored path, the browse command, the new path.
    struct PathControls {
        QLabel *currentCaption = nullptr, *browseCaption = nullptr, *freshCaption = nullptr;
        QLineEdit *current = nullptr, *fresh = nullptr;
    } path_;
    ProjectWindows windows_;
    std::string initialFolder_;
    unsigned panelBackColor_ = kButtonFaceColor;
    bool quittingFromCode_ = false;
    QuadOperationsMenu quadOperations_;
};

// The Qt colour of a workspace colour value (system button face for 0x8000000F).
QColor workspaceColor(unsigned value);

} // namespace shell
