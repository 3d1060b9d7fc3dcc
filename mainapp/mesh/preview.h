// The preview mesh as the make-mesh and view-mesh commands build and show it: the node mesh over the
// current axes (following the binned topography when the settings ask for it), the electrodes brought onto
// it, the starting model filled in; and the viewer script that opens the preview with three sections.
#pragma once

#include "mainapp/mesh/meshcommon.h"
#include "viewer/script/scriptwriter.h"

#include <array>
#include <string>

// Make Mesh once its question has been answered: the topography (with the electrodes' terrain points when
// item 49 is 1, added to a copy so that the project's points never change) is binned and interpolated when
// item 48 is not 1 and there are points; the node mesh is built; item 50 = 1 puts the surface electrodes on
// it (the channel's electrodesMoved follows), item 53 = 1 adapts the grid (its warning goes into
// `adaptWarning` and to the progress box); the elements are filled; meshPresent is set and "Mesh
// Generated" written. The axes are the current ones. An imported model whose mesh had other node counts
// than the new one is cleared, with a line in the progress box, before the fill. Failures are logged under
// "cmdmakeMesh_click".
MakeMeshOutcome makePreviewMesh(Project &project, const MeshChannel &channel, std::string &adaptWarning);

// The preview's viewer script: the data file, the splash screen, the electrodes, sections xy, yz and xz
// through the centre with one display (unclipped contours for the mesh workspace, cell values for the
// inversion workspace), and "#EXIT" so that the viewer stays open. Lines end with CR LF; the centre's
// numbers are written as the main program writes numbers.
std::string previewScript(const std::string &dataPath, double cx, double cy, double cz,
                          const viewerscript::SectionDisplay &display = {});

// View Mesh's files in `folder` (made when missing): the viewer script `scriptPath` that opens `modelPath`
// with its sections through `centre`, then the model's viewer data file, which always carries an IP model
// (the project's own IP flag is kept). A file that cannot be written is logged under "cmdViewMesh_click" and
// false returned: the viewer must not be started then.
bool writePreviewFiles(Project &project, const std::string &folder, const std::string &modelPath,
                       const std::string &scriptPath, const std::array<double, 3> &centre);
