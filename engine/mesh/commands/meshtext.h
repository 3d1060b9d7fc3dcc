// The mesh text file and the save and load operations of the mesh.
//
// The mesh text file is 8-bit text with CR LF line ends and tab-separated fields, in two versions:
// - "# 1.0.0": every node position of the selection (ghost positions at 0, 0, 0) and per cell its
//   eight corner numbers and one value (resistivity or chargeability);
// - "# 2.0.0": the model nodes with their class (1 foreground, 2 other) and per cell its
//   resistivity and chargeability, in the order of the mesh's own lattice.
// Both versions end with the electrodes of the survey and the quadrupoles of the data set; a remote
// pole of a quadrupole is written as the cable "REM", number 1.
//
// saveMesh writes the viewer data file (viewerfile.h) or a mesh text file; loadMesh reads a mesh
// text file whose nodes fill a whole lattice back into a Mesh (version 2.0.0, or version 1.0.0 with
// the frame positions, as the main program exports its mesh).
#pragma once

#include <cstdint>

#include "engine/config/cells.h"
#include "engine/core/files.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/core/wstring.h"
#include "engine/mesh/mesh.h"

// The node counts per axis stated in the header of a mesh text file. The whole mesh: nx - 2,
// ny - 2, nz - 2. The foreground: over the model nodes, x the most foreground nodes of one x row,
// y the most rows holding a foreground node within one z level, z the z levels holding one.
struct MeshAxisCounts {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t z = 0;
};
MeshAxisCounts meshAxisCounts(const Mesh &mesh, bool foregroundOnly);

// What a mesh text file holds besides the selection.
struct MeshTextContent {
    bool version2 = true;       // "# 2.0.0"; else "# 1.0.0"
    bool chargeability = false; // version 1.0.0: the element value is the chargeability
    MeshAxisCounts axes;
    WString date;         // "yyyy/mm/dd"
    double ipScale = 1.0; // stored chargeability x ipScale is the chargeability written
};

// Today's local date as the date line of a mesh text file wants it: "yyyy/mm/dd".
WString meshTextDate();

// True when every quadrupole electrode is a remote pole (-1) or an electrode of the set; a mesh
// text file of anything else would name electrodes that do not exist.
bool quadrupolesNameElectrodes(const Dataset &dataset, const ElectrodeSet &electrodes);

// Writes the whole text into the open file, in pieces of some tens of kilobytes. False when a write
// fails (what was written stays in the file).
bool writeMeshTextFile(TextOutFile &file, const MeshTextContent &content, const ModelCellSelection &selection,
                       const ElectrodeSet &electrodes, const Dataset &dataset);

// Writes the mesh and its model to one file. format 0 is the engine's own formats, anything else is
// refused with ERR "Error: File Format not implemented iet". The option words, compared exactly and
// in order (the last of a kind wins): "BIN" viewer data file, "TXT" text version 1.0.0, "TXT2" text
// version 2.0.0 (the default), "RES" / "IP" the value of version 1.0.0 (resistivity by default),
// "BOUNDS" cut to plot_bounds (viewer data file and version 1.0.0 only); any other word gives the
// LOG lines "Warning: Bad command parameter, ignored" and the word.
//
// True when the file was written and the job completed. A job already cancelled gives false at
// once. A file that cannot be created or fully written, a viewer data file too large for its 32-bit
// fields, and a text file whose quadrupoles name electrodes the set does not hold, give ERR
// "Error: Can not save the file " and the path, and cancel the job; in the last two cases nothing is
// created.
bool saveMesh(JobContext &job, const FilePath &path, const Mesh &mesh, const ElectrodeSet &electrodes,
              const Dataset &dataset, bool foregroundOnly, std::int32_t format, const WStringList &options);

// Replaces the mesh with the one of a mesh text file of version 2.0.0 whose node table covers a
// whole lattice of the stated axis counts (the whole-mesh files of saveMesh): nodes, foreground
// flags from the node classes, standard cell corners, conductivity 1 / resistivity, chargeability
// value / data_ip_scale, no sensitivity, parity flags. A file of version 1.0.0 lists every node
// position with the frame planes and per cell the corner numbers of its lattice cell (anything else
// is refused) and one value: model kind 1 the resistivity, the chargeability then taking
// background_ip / data_ip_scale; kind 2 the chargeability, the conductivity then 1 / background_res;
// every node inside the frame is a model node. The electrode and quadrupole tables are not
// read. On failure the mesh is unchanged: ERR "Error: Can not load the file " and the path for a file
// that cannot be read, ERR "Error: Invalid file " and the path followed by an ERR line naming the
// fault for any other content; the job is cancelled and the result is false.
bool loadMesh(JobContext &job, const FilePath &path, Mesh &mesh);
