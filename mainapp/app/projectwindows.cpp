#include "mainapp/app/projectwindows.h"

// Each part of the main program fills its own windows below; a part not yet present leaves them empty, and
// the shell then opens nothing for them.
shell::ProjectWindows makeProjectWindows(shell::ProjectSession &session) {
    shell::ProjectWindows windows;

    // Import workspace (field data, quadrupole table): windows.import

    // Mesh workspace: windows.mesh (it registers its mesh defaults with session.setMeshDefaults)

    // Engine runs: windows.forwardSetUp, windows.inverseSetUp

    // Quality control: windows.reciprocals, windows.crossCable

    // 3D pseudo-plot

    (void)session;
    return windows;
}
