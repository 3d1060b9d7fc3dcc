// The project windows that later parts of the main program provide, as the shell calls them: the mesh
// workspace, the import workspace (with the quality-control tables, the 3D pseudo-plot view and the
// sensitivity panel), the reciprocal and cross-cable windows, and the two solver set-up windows. The main
// window holds one set per project; a window not provided is simply not opened. The windows are placed in
// the main window's workspace area, which owns and deletes them when the project closes; the workspace
// objects only refer to their windows and are deleted at the same time.
#pragma once

#include "mainapp/mesh/exportedmodel.h"
#include "mainapp/mesh/importmeshresult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace qc {
class QcForm;
}

namespace quarvo {
class GridView;
}

namespace shell {

class WorkspaceHost;

// The mesh and model commands of the mesh workspace.
class MeshWorkspace {
public:
    virtual ~MeshWorkspace() = default;
    virtual QWidget *window() = 0;
    // Shows the mesh part ("Mesh Workspace") or the model part ("Resistivity and IP Model").
    virtual void showMeshPart(bool modelPart) = 0;
    virtual void exportMesh(ExportedModel model) = 0;
    virtual ImportMeshResult importMesh(const std::string &path) = 0;
    virtual void loadStartModel(int modelFlag) = 0;
    virtual void importXyzModel() = 0;
    // The main window that shows the workspace, given once it took the workspace's window into its area.
    virtual void attach(WorkspaceHost * /*host*/) {}
};

// The main window's hidden menu "&QuadOperations", which the quadrupole table shows as its context menu, and
// its entries.
struct QuadOperationsMenu {
    QMenu *menu = nullptr;
    QAction *increasing = nullptr, *decreasing = nullptr, *absoluteIncreasing = nullptr,
            *absoluteDecreasing = nullptr, *statistics = nullptr, *setPositive = nullptr;
};

// What a workspace may ask of the main window that shows it.
class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;
    // Opens the loaded data set of that name as a click on its tree item does; false when the tree has none.
    virtual bool openDataSet(const std::string &name) = 0;
    // Asks the project-quit question; true when the project was closed.
    virtual bool closeProject() = 0;
    // Asks it once control is back in the event loop: a window's own close box, whose window the closing
    // project deletes.
    virtual void closeProjectLater() = 0;
    virtual const QuadOperationsMenu &quadOperationsMenu() const = 0;
    // The area below the menu and the toolbar where the workspaces stand: a window of its own (the
    // histogram) opens over it, not over the menu.
    virtual QWidget *workspaceArea() const { return nullptr; }
};

// What the quality control fills in the import window's current schedule: the quadrupole table with the table
// state it shows, the panels "REMOVE BAD DATA POINTS" and "SAVE DATA" under it, and the option that shows it.
class QualityControlSurface {
public:
    virtual ~QualityControlSurface() = default;
    virtual qc::QcForm &tableState() = 0;
    virtual quarvo::GridView *quadrupoleTable() = 0;
    // The controls go under the panel's title, and the panel owns them from then on.
    virtual void fillRemovalPanel(QWidget *controls) = 0;
    virtual void fillSavePanel(QWidget *controls) = 0;
    // `shown` runs after each click on "OptQuad", once the window has shown the table.
    virtual void onQuadrupoleOption(std::function<void()> shown) = 0;
};

// The import workspace with its option buttons.
class ImportWorkspace {
public:
    virtual ~ImportWorkspace() = default;
    virtual QWidget *window() = 0;
    // The main window that shows the workspace, given once it took the workspace's window into its area.
    virtual void attach(WorkspaceHost * /*host*/) {}
    virtual void selectQuadrupoleView() = 0; // "OptQuad" chosen, as by a click
    virtual void select3dView() = 0;         // "opt3dview" chosen, as by a click
    virtual void selectElectrodeView() = 0;  // optElect set
    virtual void showSensitivity() = 0;      // the 3D view with the sensitivity panel
    // The import window's table and panels for the quality control, when its window has them.
    virtual QualityControlSurface *qualityControl() { return nullptr; }

    // The operations of the quadrupole table's context menu (the main window's hidden menu
    // "&QuadOperations"), on the table's current column. Until a workspace offers them, the menu's entries
    // stay disabled.
    virtual bool offersQuadOperations() const { return false; }
    virtual int quadColumn() const { return 0; }
    // The menu's operations: sort by the column, the column's histogram, values made positive.
    virtual void sortMeasurements(int /*column*/, bool /*increasing*/, bool /*absoluteValues*/) {}
    virtual void plotStatistics(int /*column*/) {}
    virtual void setToPositive() {}
};

class WorkForm;

struct ProjectWindows {
    // Fills the project's work form with the commands of its workspace (the forward-modelling or the
    // inversion workspace); called once, right after the windows were made.
    std::function<void(WorkForm &)> fillWorkForm;
    std::unique_ptr<MeshWorkspace> mesh;
    std::unique_ptr<ImportWorkspace> import;
    QWidget *reciprocals = nullptr;  // "Table of Reciprocals"
    QWidget *crossCable = nullptr;   // "Cross Cable Data Plots"
    QWidget *forwardSetUp = nullptr; // "Forward Solver Set Up"
    QWidget *inverseSetUp = nullptr; // "Inverse Solver Set Up"
};

} // namespace shell
