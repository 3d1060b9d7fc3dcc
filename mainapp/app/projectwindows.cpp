#include "mainapp/app/projectwindows.h"

#include "mainapp/import/ui/importwindow.h"
#include "mainapp/runs/ui/forwardworkspace.h"
#include "mainapp/runs/ui/inversesetup.h"

// Each part of the main program fills its own windows below; a part not yet present leaves them empty, and
// the shell then opens nothing for them.
shell::ProjectWindows makeProjectWindows(shell::ProjectSession &session) {
    shell::ProjectWindows windows;

    // Import workspace (field data, quadrupole table): windows.import
    windows.import = importui::makeImportWorkspace(session);

    // Mesh workspace: windows.mesh (it registers its mesh defaults with session.setMeshDefaults)

    // Engine runs: the forward-modelling workspace's panels and the inversion set-up dialog.
    if (session.isDataInversion())
        windows.inverseSetUp = new runs::InverseSetupDialog(session);
    else
        windows.fillWorkForm = [&session](shell::WorkForm &form) { new runs::ForwardWorkspace(session, form); };

    // Quality control: windows.reciprocals, windows.crossCable

    // 3D pseudo-plot

    (void)session;
    return windows;
}
