// What a click on a project tree item does to the project's windows, as data: the windows it hides (by
// project kind), the window it shows and whether that window is placed beside the Explorer window, and the
// command of a workspace it runs. The main window carries the rows out; the table is tested on its own.
#pragma once

#include "mainapp/shell/projecttree.h"

#include <optional>
#include <vector>

namespace shell {

enum class ProjectWindow { Work, Import, Mesh, Reciprocals, CrossCable, ForwardSetUp, InverseSetUp };

// The workspace command that follows the windows' changes.
enum class FollowUp {
    None,
    StartSequencer,     // the toolbar's sequencer button
    ShowMeshPart,       // mesh workspace, "Mesh Workspace"
    ShowModelPart,      // mesh workspace, "Resistivity and IP Model"
    ExportMeshRho,      // mesh workspace, export with the resistivity model
    ExportMeshIP,       // mesh workspace, export with the IP model
    ImportMesh,         // the file dialog "Import Mesh and Model", then the mesh workspace's import
    LoadRhoModel,       // mesh workspace
    LoadIPModel,        // mesh workspace
    ImportXYZ,          // mesh workspace
    SensitivityDisplay, // import workspace
    Show3dView,         // import workspace, "3D View"
    ShowQuadrupoles,    // import workspace, the quadrupole table
};

enum class Placement {
    None,           // shown where it is
    BeforeFollowUp, // placed beside the Explorer window as it is shown
    AfterFollowUp,  // placed once the workspace command has run
};

struct TreeResponse {
    std::vector<ProjectWindow> hide;
    std::optional<ProjectWindow> show;
    Placement placement = Placement::None;
    FollowUp followUp = FollowUp::None;
    bool operator==(const TreeResponse &) const = default;
};

// The response to an item's action in a project of the kind. `electrodesLoaded`: the project holds
// electrodes (only "DI workspace" looks at it: without electrodes the other workspaces stay shown).
TreeResponse treeResponse(TreeAction action, bool dataInversion, bool electrodesLoaded);

} // namespace shell
