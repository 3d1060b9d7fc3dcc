// The mesh workspace window of a project: the mesh settings panel, the node coordinate grids with make and
// view mesh, and the starting model's background and anomalies. Every decision is the mesh library's
// (mainapp/mesh/meshwork.h); this window copies its panel record to the controls and back.
#pragma once

#include "mainapp/mesh/defaults.h"
#include "mainapp/mesh/meshwork.h"
#include "mainapp/shell/session.h"
#include "mainapp/shell/ui/workspaces.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QGroupBox;

namespace shell {
class LinkLabel;
}

namespace meshui {

class MeshWindow : public QWidget {
    Q_OBJECT
public:
    explicit MeshWindow(shell::ProjectSession &session);
    ~MeshWindow() override;

    // "Mesh Workspace" (the settings and the node grids) or "Resistivity and IP Model".
    void showPart(bool modelPart);
    // The refresh each time the window becomes active: the controls from the settings items.
    void refresh();
    // The main window that shows this window, which its close box asks to close the project.
    void setHost(shell::WorkspaceHost *host) { host_ = host; }

    // The commands, as their buttons and link labels run them.
    void applySettings();
    void loadTopography();
    void makeMesh();
    void viewMesh();
    void applyBackground();
    void showAnomalies(bool ip);
    void deleteAnomaly();
    void insertAnomaly();

    const MeshPanel &panel() const { return panel_; }
    const MeshWorkState &state() const { return state_; }
    MeshChannel channel();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildSettingsPanel();
    QVBoxLayout *buildGridOptions(QWidget *panel);
    QVBoxLayout *buildRegionBoxes(QWidget *panel);
    QWidget *buildMakeMeshPanel();
    QWidget *buildModelPart();
    QWidget *buildBackgroundPanel();
    QWidget *buildAnomaliesPanel();
    QWidget *buildInsertAnomalyPanel();
    QWidget *nodeFrame(int axis);
    void toControls();
    void fromControls();
    void clickCheck(MeshCheck check);
    void chooseAxis(int axis);
    void fillNodeGrids();
    void insertNode(int axis);
    void openCellEditor(int axis, int row, int column);
    void commitCellEditor();
    void message(const std::string &text, const std::string &suffix, quarvo::PromptStyle style);
    bool usable() const { return !detached_ && session_.isOpen(); }

    shell::ProjectSession &session_;
    shell::WorkspaceHost *host_ = nullptr;
    MeshPanel panel_;
    MeshWorkState state_;
    int subscription_ = 0;
    bool detached_ = false;
    bool connectedToFrame_ = false;
    int editAxis_ = 0, editRow_ = -1, editColumn_ = -1;

    QStackedWidget *parts_ = nullptr;
    QWidget *makeMeshPanel_ = nullptr;
    QRadioButton *gridKindButtons_[2] = {};
    QGroupBox *topographyGroup_ = nullptr;
    shell::LinkLabel *loadTopographyLabel_ = nullptr;
    QToolButton *loadTopographyButton_ = nullptr;
    QPlainTextEdit *topographyFileText_ = nullptr;
    QCheckBox *addElectrodesToTopographyBox_ = nullptr, *updateElectrodeElevationsBox_ = nullptr,
              *flatBottomBox_ = nullptr, *adaptGridBox_ = nullptr;
    QLineEdit *cellSizeXEdit_ = nullptr, *cellSizeYEdit_ = nullptr, *cellSizeZEdit_ = nullptr;
    QLineEdit *xMinEdit_ = nullptr, *xMaxEdit_ = nullptr, *yMinEdit_ = nullptr, *yMaxEdit_ = nullptr;
    QLineEdit *zMinEdit_ = nullptr, *zMaxEdit_ = nullptr, *depthEdit_ = nullptr;
    QLabel *zMinLabel_ = nullptr, *zMaxLabel_ = nullptr;
    QLineEdit *padEdits_[5] = {};
    QPushButton *axisButtons_[3] = {};
    QStackedWidget *axisFrames_ = nullptr;
    QTableWidget *nodeGrids_[3] = {};
    QLineEdit *addNodeEdits_[3] = {};
    QLineEdit *cellEditor_ = nullptr;
    QToolButton *viewMeshButton_ = nullptr;
    shell::LinkLabel *viewMeshLabel_ = nullptr;
    QLabel *nodeCountLabel_ = nullptr, *blockCountLabel_ = nullptr;
    QPlainTextEdit *plottedRegionText_ = nullptr;
    QLineEdit *backgroundResistivityEdit_ = nullptr, *backgroundIpEdit_ = nullptr;
    QPushButton *resistivityButton_ = nullptr, *ipButton_ = nullptr;
    QTableWidget *anomalyTable_ = nullptr;
    QToolButton *deleteAnomalyButton_ = nullptr;
    shell::LinkLabel *deleteAnomalyLabel_ = nullptr;
    QLineEdit *anomalyBoxes_[9] = {}; // x1 x2 y1 y2 z1 z2 rho ip radius
    QLabel *foregroundXLabel_ = nullptr, *foregroundYLabel_ = nullptr, *foregroundZLabel_ = nullptr;
    QCheckBox *addAnomaliesToFlatGridBox_ = nullptr;
};

// The mesh workspace of the session's open project: its window, its mesh and model commands of the main
// window's menus, and the default mesh settings that a data-file load derives (registered with the session
// while the workspace lives).
std::unique_ptr<shell::MeshWorkspace> makeMeshWorkspace(shell::ProjectSession &session);

} // namespace meshui
