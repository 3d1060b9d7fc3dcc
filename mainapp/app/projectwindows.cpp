#include "mainapp/app/projectwindows.h"

#include "mainapp/fieldimport/ui/importwindow.h"
#include "mainapp/mesh/ui/meshwindow.h"
#include "mainapp/qc/ui/qcwindows.h"
#include "mainapp/runs/ui/setupdialogs.h"
#include "mainapp/runs/ui/workspacepanels.h"

// Each part of the main program fills its own windows below; a part not yet present leaves them empty, and
// the shell then opens nothing for them.
shell::ProjectWindows makeProjectWindows(shell::ProjectSession &session) {
    shell::ProjectWindows windows;

    // Import workspace (field data, quadrupole table): windows.import
    windows.import = fieldimportui::makeImportWorkspace(session);

    // Mesh workspace: windows.mesh (it registers its mesh defaults with session.setMeshDefaults)
    windows.mesh = meshui::makeMeshWorkspace(session);

    // Engine runs: the workspace's panels in the work form and the solver set-up dialogs.
    const auto workspace = session.isDataInversion() ? runs::Workspace::Inversion : runs::Workspace::Forward;
    windows.fillWorkForm = [&session, workspace](shell::WorkForm &form) {
        new runs::WorkspacePanels(session, form, workspace);
    };
    windows.forwardSetUp = new runs::ForwardSetupDialog(session);
    if (session.isDataInversion())
        windows.inverseSetUp = new runs::InverseSetupDialog(session);

    // Quality control: windows.reciprocals, windows.crossCable, and the quality-control side of the import
    // window's current schedule, which works on the window's table state.
    qcui::addQualityControlWindows(session, windows);
    return windows;
}
