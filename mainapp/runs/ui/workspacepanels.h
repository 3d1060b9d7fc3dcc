// The panels of a project's work form: the item list and configuration commands beside the settings grid,
// the workspace's own panels below it (data input, forward modelling or inversion, saving), and the mesh size
// summary beside the progress box. The commands are WorkspaceCommands'; this only shows their results.
#pragma once

#include "mainapp/runs/forwardwork.h"
#include "mainapp/runs/ui/panels.h"

#include <QObject>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace shell {
class WorkForm;
}

namespace runs {

class WorkspacePanels : public QObject {
    Q_OBJECT
public:
    // Fills the work form with the workspace's panels; the form owns them and this object.
    WorkspacePanels(shell::ProjectSession &session, shell::WorkForm &form, Workspace workspace);
    ~WorkspacePanels() override;

    WorkspaceCommands &commands() { return commands_; }
    // The widget of a control of this workspace, or null for one of the other workspace.
    QWidget *control(WorkspaceControl control) const;
    // Fills the five labels of "MESH PARAMETERS" from the mesh summary.
    void refreshMeshSummary();

private:
    Panel *configurationPanel();
    Panel *meshPanel();
    QWidget *forwardRow();
    QWidget *inversionRow();
    void loadData();
    void afterDataLoad();
    // Shows the group of the list's entry at `index` from its header row, which becomes the grid's current
    // row. Writing settings leaves the current cell on the last item written, and the view keeps its current
    // cell in sight: the commands that rewrite the settings show the highlighted group again when done.
    void chooseGroup(int index);
    // The same for the list's group once the current command and its listeners are done.
    void showChosenGroupLater();
    // While the list highlights no group, a command of these panels that rewrites the settings leaves the
    // table where it was: its place as shown (current cell, selection, scrolling) is kept as the command
    // starts, before the form's view follows the rewrite, and chooseGroup puts it back.
    struct TablePlace {
        int row = 0, col = 0;
        int row1 = 0, col1 = 0, row2 = 0, col2 = 0; // the selection
        int top = 0, left = 0;                      // the scroll bars
    };
    void keepTablePlace();
    void restoreTablePlace();
    // Every command of these panels runs through this: cancelled, refused or done, and whatever settings it
    // read or wrote, the table is left where the user had it (or on the highlighted group).
    void keepingTablePlace(const std::function<void()> &command);
    void editCurrentSetting();
    void hold(WorkspaceControl control, QWidget *widget);
    // Holds a command's button and link label. Those of a panel that disablePanel() turns off wait with it;
    // those of a panel that stays on (data input, mesh parameters) are turned off here.
    enum class Enabled { WithPanel, AfterDataLoad };
    void holdCommand(WorkspaceControl button, WorkspaceControl label, const Panel::CommandRow &row,
                     Enabled enabled = Enabled::WithPanel);

    shell::ProjectSession &session_;
    shell::WorkForm &form_;
    WorkspaceCommands commands_;
    int subscription_ = 0;
    bool editing_ = false;      // an edit of the table's own current row is under way
    bool groupPending_ = false; // the list's group will be shown again
    std::optional<TablePlace> tablePlace_;
    QListWidget *list_ = nullptr;
    QCheckBox *ipBox_ = nullptr;
    QCheckBox *includeConfig_ = nullptr;
    QCheckBox *addXyz_ = nullptr;
    std::array<QWidget *, kWorkspaceControls> controls_{};
    QLineEdit *constant_ = nullptr, *percent_ = nullptr;
    QLabel *nodes_ = nullptr, *blocks_ = nullptr, *blocksX_ = nullptr, *blocksY_ = nullptr,
           *blocksZ_ = nullptr;
};

} // namespace runs
