// The mesh text file ("# version_info", "# 1.0.0") of the main program: the current mesh with one element
// model (resistivity or IP), the electrodes and the quadrupoles; its export with a solver configuration
// file beside it, and its import back into the project's mesh.
#pragma once

#include "mainapp/mesh/importmeshresult.h"

#include "mainapp/mesh/exportedmodel.h"
#include "mainapp/mesh/meshcommon.h"
#include "platform/filedialog.h"

#include <string>

// The nearest axis point: the position 1..ub of the axis element nearest the value (the first
// of equally near ones); 0 when the axis has no element 1.
std::int32_t nearestAxisPoint(const Array1<double> &axis, double value);

// Writes the mesh and a model to a mesh file: the resistivity model, or the IP model (ipScale x elemIp). A
// model value that cannot be written (a conductivity of 0, a value that is not finite) is refused before the
// file is created; failures are logged under "Output Global Mesh". True when the whole file was written.
bool writeGlobalMesh(Project &project, const std::string &path, ExportedModel model);

// The configuration file beside an exported mesh: the file's extension replaced by ".cnfg", or ".cnfg"
// added when its name has none.
std::string exportConfigPath(const std::string &meshPath);
// The name the export's save dialog proposes: the previous file name up to its first point, then ".vwer";
// the previous name's folder alone when its name has no stem, since ".vwer" and ".cnfg" would be hidden
// files.
std::string proposedExportName(Project &project, const std::string &previousFileName);

// Exports the mesh with a model after the save dialog: `path` is the chosen file, `fileTitle`
// its name. Asks before overwriting either file (on No for the configuration, which the user did not name,
// and for a file of the record: platform/replacequestion.h), notes both files in the record as saved, shows
// the outcome and writes the progress line.
void exportMesh(Project &project, const MeshChannel &channel, ExportedModel model, const std::string &path,
                const std::string &fileTitle, quarvo::FileDialog &record);

// Imports a mesh file: the axes are rebuilt from the settings, then the file replaces the
// project's mesh and the model of its kind. Counts, corner numbers and the file's length are checked before
// anything is allocated; a failed import leaves the previous mesh and model whole.
ImportMeshResult importMesh(Project &project, const std::string &path, const MeshLimits &limits = {});
